#include "report/core/Fr3Writer.h"

#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"

namespace {

void escapeInto(QString& out, const QString& value)
{
    for (QChar c : value) {
        switch (c.unicode()) {
        case '<':
            out += u"&#60;";
            break;
        case '>':
            out += u"&#62;";
            break;
        case '"':
            out += u"&#34;";
            break;
        case '&':
            out += u"&#38;";
            break;
        case '\r':
            out += u"&#13;";
            break;
        case '\n':
            out += u"&#10;";
            break;
        default:
            out += c;
        }
    }
}

class Writer
{
public:
    explicit Writer(const TfrxReport& report) : m_report(report) {}

    QByteArray run()
    {
        m_out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n");
        writeRoot(m_report.Root());
        return m_out.toUtf8();
    }

private:
    void openTag(const QString& tag, const FrxProperties& props, int depth)
    {
        m_out += QString(depth * 2, u' ');
        m_out += u'<';
        m_out += tag;
        for (const FrxProperties::Entry& e : props.entries()) {
            m_out += u' ';
            m_out += e.name;
            m_out += u"=\"";
            escapeInto(m_out, e.value);
            m_out += u'"';
        }
    }

    void writeElement(const TfrxComponent& c, int depth)
    {
        openTag(c.className(), c.properties(), depth);
        if (c.childCount() == 0 && c.text().isEmpty()) {
            m_out += u"/>\r\n";
            return;
        }
        m_out += u'>';
        if (!c.text().isEmpty())
            escapeInto(m_out, c.text());
        if (c.childCount() > 0) {
            m_out += u"\r\n";
            for (const auto& child : c.children())
                writeElement(*child, depth + 1);
            m_out += QString(depth * 2, u' ');
        }
        m_out += u"</";
        m_out += c.className();
        m_out += u">\r\n";
    }

    void writeItems(const QString& tag, const QList<FrxProperties>& items, int depth)
    {
        TfrxComponent list(tag);
        for (const FrxProperties& p : items) {
            auto item = std::make_unique<TfrxComponent>(QStringLiteral("item"));
            item->setProperties(p);
            list.addChild(std::move(item));
        }
        writeElement(list, depth);
    }

    QList<FrxProperties> dataSetItems() const
    {
        QList<FrxProperties> out;
        const TfrxReportDataSets& ds = m_report.DataSets();
        QStringList fileNames;
        for (int i = 0; i < ds.Count(); ++i) {
            if (ds.Items(i).fromFile)
                fileNames.append(ds.Items(i).dataSetName.toLower());
        }
        for (int i = 0; i < ds.Count(); ++i) {
            if (ds.Items(i).fromFile)
                out.append(ds.Items(i).fileProps);
        }
        for (int i = 0; i < ds.Count(); ++i) {
            const auto& item = ds.Items(i);
            if (!item.fromFile && !fileNames.contains(item.dataSetName.toLower())) {
                // Data sources registered at run time are listed under their names.
                FrxProperties p;
                p.append(QStringLiteral("DataSetName"), item.dataSetName);
                out.append(p);
                fileNames.append(item.dataSetName.toLower());
            }
        }
        return out;
    }

    QList<FrxProperties> variableItems() const
    {
        QList<FrxProperties> out;
        const TfrxVariables& vars = m_report.Variables();
        for (int i = 0; i < vars.Count(); ++i) {
            FrxProperties p;
            p.append(QStringLiteral("Name"), vars.Items(i).name);
            if (vars.Items(i).hasValue)
                p.append(QStringLiteral("Value"), vars.Items(i).value);
            out.append(p);
        }
        return out;
    }

    void writeRoot(const TfrxComponent& root)
    {
        const QList<FrxProperties> dataSets = dataSetItems();
        const QList<FrxProperties> variables = variableItems();
        const bool hasDataSetsTag = root.childElement(QStringLiteral("Datasets")) != nullptr;
        const bool hasVariablesTag = root.childElement(QStringLiteral("Variables")) != nullptr;
        const bool needDataSets = !hasDataSetsTag && !dataSets.isEmpty();
        const bool needVariables = !hasVariablesTag && !variables.isEmpty();

        openTag(root.className(), root.properties(), 0);
        if (root.childCount() == 0 && !needDataSets && !needVariables) {
            m_out += u"/>\r\n";
            return;
        }
        m_out += u">\r\n";
        // Lists that the file did not have go first, as the format orders them.
        if (needDataSets)
            writeItems(QStringLiteral("Datasets"), dataSets, 1);
        if (needVariables && !hasDataSetsTag)
            writeItems(QStringLiteral("Variables"), variables, 1);
        for (const auto& child : root.children()) {
            const QString& tag = child->className();
            if (tag.compare(u"Datasets", Qt::CaseInsensitive) == 0) {
                writeItems(tag, dataSets, 1);
                if (needVariables)
                    writeItems(QStringLiteral("Variables"), variables, 1);
            } else if (tag.compare(u"Variables", Qt::CaseInsensitive) == 0) {
                writeItems(tag, variables, 1);
            } else {
                writeElement(*child, 1);
            }
        }
        m_out += u"</";
        m_out += root.className();
        m_out += u">\r\n";
    }

    const TfrxReport& m_report;
    QString m_out;
};

} // namespace

QByteArray Fr3Writer::write(const TfrxReport& report)
{
    return Writer(report).run();
}
