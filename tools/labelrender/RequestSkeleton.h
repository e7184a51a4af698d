#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

class TClientDataSet;
class TfrxDBDataset;
class TfrxReport;

// What a label format reads from a request: the data sources it names (data bands,
// bound objects, the format's data-source list, expressions, its script) with the fields
// it reads from each, and its variables. Gives a request skeleton to fill in, and stand-in data
// (one empty record per data source) to show the layout without a request.
class RequestSkeleton
{
public:
    struct Source
    {
        QString name;
        QStringList fields; // as the format writes them: the fields' aliases
        bool master = false;
    };
    struct Variable
    {
        QString category;
        QString name;
        QString value;
    };

    explicit RequestSkeleton(const TfrxReport& report);
    ~RequestSkeleton();
    RequestSkeleton(const RequestSkeleton&) = delete;
    RequestSkeleton& operator=(const RequestSkeleton&) = delete;

    const QList<Source>& sources() const { return m_sources; }
    const QList<Variable>& variables() const { return m_variables; }

    // A request with "printData" (one block per data source, one row of empty values) and
    // "variables", in the shape the label plug-in and labelrender --request take.
    nlohmann::ordered_json request() const;

    // Registers a data source with one empty record for every named source the report
    // does not know yet; one warning line for each. The data stays owned here.
    void bindEmptyData(TfrxReport& report, QStringList* warnings);

    // Bounds on what one format can name.
    static constexpr int MaxSources = 256;
    static constexpr int MaxFieldsPerSource = 1024;

private:
    Source* source(const QString& name);
    void addField(const QString& sourceName, const QString& field);
    void scanText(const QString& text);

    QList<Source> m_sources;
    QList<Variable> m_variables;
    std::vector<std::unique_ptr<TClientDataSet>> m_tables;
    std::vector<std::unique_ptr<TfrxDBDataset>> m_dataSets;
};
