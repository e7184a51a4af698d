#include "plugins/label/TLabelBinding.h"

#include "plugins/label/TJSONDB.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"

#include <QBuffer>
#include <QRegularExpression>

TLabelBinding::TLabelBinding(TfrxReport& report) : m_report(report) {}

TLabelBinding::~TLabelBinding()
{
    Release();
}

void TLabelBinding::Release()
{
    for (const auto& ds : m_dataSources)
        m_report.DataSets().Remove(ds.get());
    m_dataSources.clear();
    m_tables.clear();
}

bool TLabelBinding::Bind(const Json& request, const QString& formatStr, TClientDataSet& masterCds,
                         QString* stepMarker, QString* error)
{
    if (!BindDataBlocks(TJSONDB::Member(request, "printData"), masterCds, stepMarker, error))
        return false;
    if (!LoadFormat(formatStr, error))
        return false;
    if (stepMarker)
        *stepMarker = QStringLiteral("9");
    return SetVariables(TJSONDB::Member(request, "variables"), error);
}

bool TLabelBinding::BindDataBlocks(const Json* printData, TClientDataSet& masterCds,
                                   QString* stepMarker, QString* error)
{
    auto mark = [stepMarker](const QString& m) {
        if (stepMarker)
            *stepMarker = m;
    };
    if (!printData || !printData->is_array()) {
        if (error)
            *error = printData ? QStringLiteral("请求的printData不是数组")
                               : QStringLiteral("请求缺少printData");
        return false;
    }
    QString masterCode; // the block that filled the master table
    for (const Json& block : *printData) {
        if (!block.is_object()) {
            if (error)
                *error = QStringLiteral("printData的数据块不是JSON对象：") + TJSONDB::Dump(block);
            return false;
        }
        const QString code = TJSONDB::MemberText(block, "uiObjCode");
        mark(code);
        const Json* rows = TJSONDB::Member(block, "forPrint");
        if (rows && !rows->is_array())
            rows = nullptr;
        TClientDataSet* table = nullptr;
        if (TJSONDB::MemberText(block, "isMaster") == u"true" && rows) {
            mark(QStringLiteral("forPrint"));
            // Two masters would pour unrelated rows into one table; details are blocks of
            // their own that a format ties to the master with a filter.
            if (!masterCode.isNull()) {
                if (error) {
                    *error = QStringLiteral("数据块%1和%2都标记为主数据(isMaster)，只能有一个")
                                 .arg(masterCode, code);
                }
                return false;
            }
            masterCode = code;
            table = &masterCds;
        } else {
            m_tables.push_back(std::make_unique<TClientDataSet>());
            table = m_tables.back().get();
        }
        mark(QStringLiteral("JsonToClientDataSet"));
        if (!TJSONDB::JsonToClientDataSet(TJSONDB::Member(block, "fieldList"), rows, *table, error))
            return false;

        auto source = std::make_unique<TfrxDBDataset>();
        source->SetDataSet(table);
        source->SetUserName(TJSONDB::MemberText(block, "uiObjName"));
        source->SetDescription(code);
        // Label formats name fields by their descriptions.
        source->FieldAliases().clear();
        for (int i = 0; i < table->FieldCount(); ++i) {
            const TField* f = table->Fields(i);
            source->FieldAliases().append(f->FieldName() + u'=' + f->DisplayLabel());
        }
        m_report.DataSets().Add(source.get());
        m_dataSources.push_back(std::move(source));
    }
    return true;
}

QByteArray TLabelBinding::FormatStream(const QString& formatStr)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines = formatStr.split(lineBreak);
    // A text that ends with a line break has no further line after it.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool TLabelBinding::HasFormat(const QString& formatStr)
{
    return !formatStr.isEmpty() && formatStr != u"null";
}

bool TLabelBinding::LoadFormat(const QString& formatStr, QString* error)
{
    if (!HasFormat(formatStr))
        return true;
    QByteArray bytes = FormatStream(formatStr);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    stream.seek(0);
    return m_report.LoadFromStream(stream, error);
}

QString TLabelBinding::QuoteValue(const QString& value)
{
    QString v = value;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

bool TLabelBinding::SetVariables(const Json* variables, QString* error)
{
    if (!variables || !variables->is_array())
        return true;
    for (const Json& var : *variables) {
        if (!var.is_object()) {
            if (error)
                *error = QStringLiteral("variables的元素不是JSON对象：") + TJSONDB::Dump(var);
            return false;
        }
        const QString category = TJSONDB::MemberText(var, "CateGory");
        TfrxVariables& list = m_report.Variables();
        if (list.IndexOf(u' ' + category) < 0)
            list.Add(u' ' + category);
        list.AddVariable(category, TJSONDB::MemberText(var, "Name"),
                         QuoteValue(TJSONDB::MemberText(var, "Value")));
    }
    return true;
}
