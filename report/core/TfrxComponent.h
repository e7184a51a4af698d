#pragma once

#include "report/core/FrxProperties.h"
#include "report/core/FrxTypes.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One element of a report definition: its class name (the element's tag), its properties
// in file order and its child elements. Typed subclasses (pages, bands, views) add readable
// accessors over the same properties; everything the model does not know stays here as
// read, so it survives a load and save unchanged.
class TfrxComponent
{
public:
    explicit TfrxComponent(const QString& className);
    virtual ~TfrxComponent();
    TfrxComponent(const TfrxComponent&) = delete;
    TfrxComponent& operator=(const TfrxComponent&) = delete;

    // The element's tag, e.g. "TfrxMemoView".
    const QString& className() const { return m_className; }
    virtual Frx::Kind kind() const { return Frx::Kind::Element; }
    // A report object the model knows how to describe (a page, band or typed view).
    bool isTypedObject() const { return kind() != Frx::Kind::Element && kind() != Frx::Kind::View; }

    QString name() const { return prop(QStringLiteral("Name")); }
    void setName(const QString& name) { setProp(QStringLiteral("Name"), name); }

    // Raw properties, as the file spells them (decimal points normalised).
    const FrxProperties& properties() const { return m_props; }
    QString prop(const QString& name, const QString& def = QString()) const;
    bool hasProp(const QString& name) const { return m_props.contains(name); }
    void setProp(const QString& name, const QString& value);
    void removeProp(const QString& name);
    // Replaces all properties at once (reading a file, undo).
    void setProperties(const FrxProperties& props);

    // Typed reads of a property; def when absent or unreadable.
    double floatProp(const QString& name, double def = 0) const;
    int intProp(const QString& name, int def = 0) const;
    bool boolProp(const QString& name, bool def = false) const;
    QColor colorProp(const QString& name, const QColor& def = QColor()) const;
    int enumProp(const QString& name, const QStringList& names, int def = 0) const;
    // A set: integer bits or "[a,b]" with the names in bit order.
    int bitsProp(const QString& name, const QStringList& names, int def = 0) const;
    QStringList stringListProp(const QString& name) const;

    void setFloatProp(const QString& name, double value);
    void setIntProp(const QString& name, int value);
    void setBoolProp(const QString& name, bool value);
    void setColorProp(const QString& name, const QColor& value);
    void setEnumProp(const QString& name, const QStringList& names, int value);
    void setStringListProp(const QString& name, const QStringList& lines);

    // Character content of the element (rare in report files; kept for round trips).
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    // Tree. Children are owned; parent() is the owning element or nullptr.
    TfrxComponent* parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    TfrxComponent* child(int i) const { return m_children.at(size_t(i)).get(); }
    const std::vector<std::unique_ptr<TfrxComponent>>& children() const { return m_children; }
    int indexOfChild(const TfrxComponent* child) const;
    TfrxComponent* addChild(std::unique_ptr<TfrxComponent> child);
    TfrxComponent* insertChild(int index, std::unique_ptr<TfrxComponent> child);
    std::unique_ptr<TfrxComponent> takeChild(int index);
    void clearChildren() { m_children.clear(); }

    // First direct child element with that tag (case-blind), or nullptr.
    TfrxComponent* childElement(const QString& className) const;
    // This element or a descendant with that Name (case-blind), depth first.
    TfrxComponent* findObject(const QString& name) const;
    // Every descendant, depth first, in file order.
    QList<TfrxComponent*> descendants() const;
    // The nearest ancestor of type T, or nullptr.
    template <class T> T* ancestor() const
    {
        for (TfrxComponent* p = m_parent; p; p = p->m_parent) {
            if (auto* t = dynamic_cast<T*>(p))
                return t;
        }
        return nullptr;
    }

    // Deep copy with the typed class of the original.
    std::unique_ptr<TfrxComponent> clone() const;

    // The typed class for a tag: page, band, memo, barcode, picture, line, shape; a plain
    // view for other report objects; a plain element for everything else.
    static std::unique_ptr<TfrxComponent> create(const QString& className);

protected:
    // Lets subclasses drop caches derived from a property.
    virtual void propertyChanged(const QString& name) { Q_UNUSED(name); }

private:
    QString m_className;
    FrxProperties m_props;
    QString m_text;
    TfrxComponent* m_parent = nullptr;
    std::vector<std::unique_ptr<TfrxComponent>> m_children;
};
