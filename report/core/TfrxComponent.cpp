#include "report/core/TfrxComponent.h"

#include "report/core/FrxValue.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxBarCodeView.h"
#include "report/core/TfrxBarcode2DView.h"
#include "report/core/TfrxLineView.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReportPage.h"
#include "report/core/TfrxShapeView.h"

TfrxComponent::TfrxComponent(const QString& className) : m_className(className) {}

TfrxComponent::~TfrxComponent() = default;

QString TfrxComponent::prop(const QString& name, const QString& def) const
{
    return m_props.value(name, def);
}

void TfrxComponent::setProp(const QString& name, const QString& value)
{
    m_props.set(name, value);
    propertyChanged(name);
}

void TfrxComponent::setProperties(const FrxProperties& props)
{
    m_props = props;
    propertyChanged(QString());
}

void TfrxComponent::removeProp(const QString& name)
{
    if (m_props.remove(name))
        propertyChanged(name);
}

double TfrxComponent::floatProp(const QString& name, double def) const
{
    const int i = m_props.indexOf(name);
    if (i < 0)
        return def;
    bool ok = false;
    const double v = FrxValue::toFloat(m_props.at(i).value, &ok);
    return ok ? v : def;
}

int TfrxComponent::intProp(const QString& name, int def) const
{
    const int i = m_props.indexOf(name);
    if (i < 0)
        return def;
    bool ok = false;
    const int v = FrxValue::toInt(m_props.at(i).value, &ok);
    return ok ? v : def;
}

bool TfrxComponent::boolProp(const QString& name, bool def) const
{
    const int i = m_props.indexOf(name);
    return i < 0 ? def : FrxValue::toBool(m_props.at(i).value, def);
}

QColor TfrxComponent::colorProp(const QString& name, const QColor& def) const
{
    const int i = m_props.indexOf(name);
    return i < 0 ? def : FrxValue::toColor(m_props.at(i).value, def);
}

int TfrxComponent::enumProp(const QString& name, const QStringList& names, int def) const
{
    const int i = m_props.indexOf(name);
    return i < 0 ? def : FrxValue::toEnum(m_props.at(i).value, names, def);
}

int TfrxComponent::bitsProp(const QString& name, const QStringList& names, int def) const
{
    const int i = m_props.indexOf(name);
    return i < 0 ? def : FrxValue::toSet(m_props.at(i).value, names, def);
}

QStringList TfrxComponent::stringListProp(const QString& name) const
{
    return FrxValue::toStringList(prop(name));
}

void TfrxComponent::setFloatProp(const QString& name, double value)
{
    setProp(name, FrxValue::fromFloat(value));
}

void TfrxComponent::setIntProp(const QString& name, int value)
{
    setProp(name, QString::number(value));
}

void TfrxComponent::setBoolProp(const QString& name, bool value)
{
    setProp(name, FrxValue::fromBool(value));
}

void TfrxComponent::setColorProp(const QString& name, const QColor& value)
{
    setProp(name, FrxValue::fromColor(value));
}

void TfrxComponent::setEnumProp(const QString& name, const QStringList& names, int value)
{
    setProp(name, value >= 0 && value < names.size() ? names.at(value) : QString::number(value));
}

void TfrxComponent::setStringListProp(const QString& name, const QStringList& lines)
{
    setProp(name, FrxValue::fromStringList(lines));
}

int TfrxComponent::indexOfChild(const TfrxComponent* child) const
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child)
            return int(i);
    }
    return -1;
}

TfrxComponent* TfrxComponent::addChild(std::unique_ptr<TfrxComponent> child)
{
    return insertChild(childCount(), std::move(child));
}

TfrxComponent* TfrxComponent::insertChild(int index, std::unique_ptr<TfrxComponent> child)
{
    if (!child)
        return nullptr;
    child->m_parent = this;
    index = qBound(0, index, childCount());
    auto it = m_children.insert(m_children.begin() + index, std::move(child));
    return it->get();
}

std::unique_ptr<TfrxComponent> TfrxComponent::takeChild(int index)
{
    if (index < 0 || index >= childCount())
        return nullptr;
    std::unique_ptr<TfrxComponent> c = std::move(m_children[size_t(index)]);
    m_children.erase(m_children.begin() + index);
    c->m_parent = nullptr;
    return c;
}

TfrxComponent* TfrxComponent::childElement(const QString& className) const
{
    for (const auto& c : m_children) {
        if (c->m_className.compare(className, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

TfrxComponent* TfrxComponent::findObject(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const auto& c : m_children) {
        if (c->m_props.value(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0 &&
            c->kind() != Frx::Kind::Element)
            return c.get();
        if (TfrxComponent* found = c->findObject(name))
            return found;
    }
    return nullptr;
}

QList<TfrxComponent*> TfrxComponent::descendants() const
{
    QList<TfrxComponent*> out;
    for (const auto& c : m_children) {
        out.append(c.get());
        out.append(c->descendants());
    }
    return out;
}

std::unique_ptr<TfrxComponent> TfrxComponent::clone() const
{
    std::unique_ptr<TfrxComponent> copy = create(m_className);
    copy->m_props = m_props;
    copy->m_text = m_text;
    for (const auto& c : m_children)
        copy->addChild(c->clone());
    return copy;
}

std::unique_ptr<TfrxComponent> TfrxComponent::create(const QString& className)
{
    const QString c = className;
    auto is = [&c](const char16_t* name) {
        return c.compare(QStringView(name), Qt::CaseInsensitive) == 0;
    };
    if (is(u"TfrxReportPage"))
        return std::make_unique<TfrxReportPage>(c);
    if (TfrxBand::isBandClass(c))
        return std::make_unique<TfrxBand>(c);
    if (is(u"TfrxMemoView") || is(u"TfrxSysMemoView") || is(u"TfrxDMPMemoView"))
        return std::make_unique<TfrxMemoView>(c);
    if (is(u"TfrxBarCodeView"))
        return std::make_unique<TfrxBarCodeView>(c);
    if (is(u"TfrxBarcode2DView"))
        return std::make_unique<TfrxBarcode2DView>(c);
    if (is(u"TfrxPictureView"))
        return std::make_unique<TfrxPictureView>(c);
    if (is(u"TfrxLineView") || is(u"TfrxDMPLineView"))
        return std::make_unique<TfrxLineView>(c);
    if (is(u"TfrxShapeView"))
        return std::make_unique<TfrxShapeView>(c);
    // Other report objects: pages of other kinds and the data page are elements; anything
    // else named like a report class is a view kept as read.
    if (c.startsWith(u"Tfrx", Qt::CaseInsensitive) && !c.endsWith(u"Page", Qt::CaseInsensitive) &&
        !is(u"TfrxReport"))
        return std::make_unique<TfrxView>(c);
    return std::make_unique<TfrxComponent>(c);
}
