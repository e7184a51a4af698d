#include "report/core/TfrxReport.h"

#include "report/core/Fr3Reader.h"
#include "report/core/Fr3Writer.h"
#include "report/core/TfrxReportPage.h"
#include "report/core/TfrxView.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

namespace {

const QString RootClass = QStringLiteral("TfrxReport");

} // namespace

TfrxReport::TfrxReport() : m_root(std::make_unique<TfrxComponent>(RootClass)) {}

TfrxReport::~TfrxReport() = default;

void TfrxReport::Clear()
{
    m_root = std::make_unique<TfrxComponent>(RootClass);
    m_variables.Clear();
    m_dataSets.clearFileItems();
}

bool TfrxReport::LoadFromData(const QByteArray& bytes, QString* error)
{
    QString why;
    if (Fr3Reader::read(bytes, *this, &why))
        return true;
    Clear();
    if (error)
        *error = QStringLiteral("报表格式错误：%1").arg(why);
    return false;
}

bool TfrxReport::LoadFromStream(QIODevice& stream, QString* error)
{
    if (!stream.isReadable()) {
        Clear();
        if (error)
            *error = QStringLiteral("报表数据流不可读");
        return false;
    }
    return LoadFromData(stream.readAll(), error);
}

bool TfrxReport::LoadFromFile(const QString& fileName, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Clear();
        if (error)
            *error = QStringLiteral("无法打开报表文件%1：%2").arg(fileName, f.errorString());
        return false;
    }
    return LoadFromData(f.readAll(), error);
}

bool TfrxReport::LoadFromText(const QString& text, QString* error)
{
    // The text is decoded already: its declaration's encoding no longer applies.
    return LoadFromData(QByteArray("\xEF\xBB\xBF") + text.toUtf8(), error);
}

QByteArray TfrxReport::SaveToData() const
{
    return Fr3Writer::write(*this);
}

QString TfrxReport::SaveToText() const
{
    return QString::fromUtf8(SaveToData());
}

void TfrxReport::AssignDefinition(const TfrxReport& other)
{
    if (&other == this)
        return;
    m_root = other.m_root->clone();
    m_variables = other.m_variables;
    m_dataSets.clearFileItems();
    for (int i = 0; i < other.m_dataSets.Count(); ++i) {
        if (other.m_dataSets.Items(i).fromFile)
            m_dataSets.addFileItem(other.m_dataSets.Items(i).fileProps);
    }
}

TfrxDBDataset* TfrxReport::DataSourceOf(const TfrxComponent& c) const
{
    const QString name = c.prop(QStringLiteral("DataSetName"));
    if (!name.isEmpty())
        return m_dataSets.Find(name);
    const QString component = c.prop(QStringLiteral("DataSet"));
    return component.isEmpty() ? nullptr : m_dataSets.FindByComponent(component);
}

bool TfrxReport::SaveToStream(QIODevice& stream, QString* error) const
{
    const QByteArray data = SaveToData();
    if (!stream.isWritable() || stream.write(data) != data.size()) {
        if (error)
            *error = QStringLiteral("无法写入报表：%1").arg(stream.errorString());
        return false;
    }
    return true;
}

bool TfrxReport::SaveToFile(const QString& fileName, QString* error) const
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法保存报表文件%1：%2").arg(fileName, f.errorString());
        return false;
    }
    const QByteArray data = SaveToData();
    if (f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("无法保存报表文件%1：%2").arg(fileName, f.errorString());
        return false;
    }
    return true;
}

QList<TfrxReportPage*> TfrxReport::Pages() const
{
    QList<TfrxReportPage*> out;
    for (const auto& c : m_root->children()) {
        if (auto* p = dynamic_cast<TfrxReportPage*>(c.get()))
            out.append(p);
    }
    return out;
}

TfrxComponent* TfrxReport::FindObject(const QString& name) const
{
    return m_root->findObject(name);
}

QList<TfrxView*> TfrxReport::AllViews() const
{
    QList<TfrxView*> out;
    for (TfrxComponent* c : m_root->descendants()) {
        if (auto* v = dynamic_cast<TfrxView*>(c))
            out.append(v);
    }
    return out;
}

QList<TfrxComponent*> TfrxReport::UntypedObjects() const
{
    QList<TfrxComponent*> out;
    for (TfrxComponent* c : m_root->descendants()) {
        if (c->kind() == Frx::Kind::View)
            out.append(c);
    }
    return out;
}

bool TfrxReport::AddFunction(const QString& declaration, const QString& category,
                             const QString& description, QString* error)
{
    return m_functions.Add(declaration, category, description, error);
}

QString TfrxReport::PrinterName() const
{
    return m_root->prop(QStringLiteral("PrintOptions.Printer"));
}

void TfrxReport::SetPrinterName(const QString& name)
{
    m_root->setProp(QStringLiteral("PrintOptions.Printer"), name);
}

int TfrxReport::Copies() const
{
    return m_root->intProp(QStringLiteral("PrintOptions.Copies"), 1);
}

void TfrxReport::SetCopies(int copies)
{
    m_root->setIntProp(QStringLiteral("PrintOptions.Copies"), copies);
}

bool TfrxReport::ShowDialog() const
{
    return m_root->boolProp(QStringLiteral("PrintOptions.ShowDialog"), true);
}

void TfrxReport::SetShowDialog(bool show)
{
    m_root->setBoolProp(QStringLiteral("PrintOptions.ShowDialog"), show);
}

bool TfrxReport::SwapPageSize() const
{
    return m_root->boolProp(QStringLiteral("PrintOptions.SwapPageSize"), false);
}

void TfrxReport::SetSwapPageSize(bool swap)
{
    m_root->setBoolProp(QStringLiteral("PrintOptions.SwapPageSize"), swap);
}

bool TfrxReport::IsDefaultPrinterName(const QString& name)
{
    static const QStringList words = {
        QStringLiteral("Default"),     QStringLiteral("预设"),          QStringLiteral("默认"),
        QStringLiteral("默认打印机"),  QStringLiteral("Padrão"),        QStringLiteral("Standard"),
        QStringLiteral("Por defecto"), QStringLiteral("Predeterminado")};
    const QString t = name.trimmed();
    if (t.isEmpty())
        return true;
    for (const QString& w : words) {
        if (w.compare(t, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
