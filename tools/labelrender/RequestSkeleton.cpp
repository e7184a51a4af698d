#include "tools/labelrender/RequestSkeleton.h"

#include "report/core/TClientDataSet.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"

#include <QRegularExpression>

namespace {

// The text of a string-literal expression ('it''s' gives it's); empty for other values.
QString literalText(const QString& expression)
{
    const QString t = expression.trimmed();
    if (t.size() < 2 || !t.startsWith(u'\'') || !t.endsWith(u'\''))
        return QString();
    QString inner = t.mid(1, t.size() - 2);
    inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    return inner;
}

} // namespace

RequestSkeleton::RequestSkeleton(const TfrxReport& report)
{
    // The master is the data source of the first master data band.
    for (const TfrxReportPage* page : report.Pages()) {
        for (const TfrxBand* band : page->bands()) {
            if (band->bandKind() == Frx::BandKind::MasterData && !band->dataSetName().isEmpty())
                source(band->dataSetName());
        }
    }
    for (int i = 0; i < report.DataSets().Count(); ++i)
        source(report.DataSets().Items(i).dataSetName);

    static const QStringList expressionProps = {
        QStringLiteral("Text"),   QStringLiteral("Expression"),       QStringLiteral("Data"),
        QStringLiteral("Filter"), QStringLiteral("FilterExpression"), QStringLiteral("Condition")};
    for (const TfrxView* view : report.AllViews()) {
        if (!view->dataSetName().isEmpty()) {
            source(view->dataSetName());
            if (!view->dataField().isEmpty())
                addField(view->dataSetName(), view->dataField());
        }
        for (const QString& prop : expressionProps)
            scanText(view->prop(prop));
    }

    // The script reads fields too, some of them nowhere else in the format.
    scanText(report.ScriptText());

    // Without a master data band the first source is the request's master block.
    if (!m_sources.isEmpty())
        m_sources.first().master = true;

    const TfrxVariables& list = report.Variables();
    QString category;
    for (int i = 0; i < list.Count(); ++i) {
        const TfrxVariables::Item& item = list.Items(i);
        if (TfrxVariables::IsCategory(item.name)) {
            category = item.name.mid(1);
            continue;
        }
        scanText(item.value);
        m_variables << Variable{category, item.name, literalText(item.value)};
    }
}

RequestSkeleton::~RequestSkeleton() = default;

RequestSkeleton::Source* RequestSkeleton::source(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return nullptr;
    for (Source& s : m_sources) {
        if (s.name.compare(trimmed, Qt::CaseInsensitive) == 0)
            return &s;
    }
    if (m_sources.size() >= MaxSources)
        return nullptr;
    m_sources << Source{trimmed, {}, false};
    return &m_sources.last();
}

void RequestSkeleton::addField(const QString& sourceName, const QString& field)
{
    Source* s = source(sourceName);
    if (!s || field.isEmpty() || s->fields.size() >= MaxFieldsPerSource ||
        s->fields.contains(field, Qt::CaseInsensitive))
        return;
    s->fields << field;
}

void RequestSkeleton::scanText(const QString& value)
{
    // Source."Field" inside expressions, with or without angle brackets.
    static const QRegularExpression field(
        QStringLiteral("([\\p{L}_][\\p{L}\\p{N}_]*)\\s*\\.\\s*\"([^\"\\r\\n]+)\""));
    for (auto it = field.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        addField(match.captured(1), match.captured(2));
    }
}

nlohmann::ordered_json RequestSkeleton::request() const
{
    using Json = nlohmann::ordered_json;
    Json printData = Json::array();
    int index = 0;
    for (const Source& s : m_sources) {
        Json fields = Json::array();
        Json row = Json::object();
        int n = 0;
        for (const QString& f : s.fields) {
            // Field names are plain; the description is the name the format reads.
            const std::string name = QStringLiteral("f%1").arg(++n).toStdString();
            fields.push_back({{"fieldName", name},
                              {"fieldDes", f.toStdString()},
                              {"dataType", "1"},
                              {"dataWidth", "100"},
                              {"hasRefColumn", "0"}});
            row[name] = "";
        }
        printData.push_back({{"uiObjCode", QStringLiteral("B%1").arg(++index).toStdString()},
                             {"uiObjName", s.name.toStdString()},
                             {"isMaster", s.master ? "true" : "false"},
                             {"fieldList", fields},
                             {"forPrint", Json::array({row})}});
    }
    Json variables = Json::array();
    for (const Variable& v : m_variables) {
        variables.push_back({{"CateGory", v.category.toStdString()},
                             {"Name", v.name.toStdString()},
                             {"Value", v.value.toStdString()}});
    }
    return Json{{"printData", printData}, {"variables", variables}};
}

void RequestSkeleton::bindEmptyData(TfrxReport& report, QStringList* warnings)
{
    for (const Source& s : m_sources) {
        if (report.DataSets().Find(s.name))
            continue;
        auto table = std::make_unique<TClientDataSet>();
        for (const QString& f : s.fields)
            table->AddFieldDef(f, TFieldType::ftWideString, 100, false);
        table->CreateDataSet();
        table->Append();
        table->Post();
        auto dataSet = std::make_unique<TfrxDBDataset>();
        dataSet->SetDataSet(table.get());
        dataSet->SetUserName(s.name);
        report.DataSets().Add(dataSet.get());
        m_tables.push_back(std::move(table));
        m_dataSets.push_back(std::move(dataSet));
        if (warnings) {
            *warnings << QStringLiteral("no request: data source \"%1\" gets one empty record")
                             .arg(s.name);
        }
    }
}
