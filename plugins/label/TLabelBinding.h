#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

class TClientDataSet;
class TfrxDBDataset;
class TfrxReport;

// Binds one label request to a report: every data block of "printData" becomes a table
// behind a data source named by "uiObjName" (fields aliased to their descriptions), the
// label format is loaded, and the request's "variables" are set as quoted string
// expressions. Owns the tables and data sources it makes (not the master table) for the
// length of the call; the report must outlive the binding.
class TLabelBinding
{
public:
    using Json = nlohmann::ordered_json;

    explicit TLabelBinding(TfrxReport& report);
    ~TLabelBinding();
    TLabelBinding(const TLabelBinding&) = delete;
    TLabelBinding& operator=(const TLabelBinding&) = delete;

    // The three steps in order, on the parsed request object. stepMarker follows the steps
    // ("uiObjCode", "forPrint", "JsonToClientDataSet", "9") for the caller's error log.
    bool Bind(const Json& request, const QString& formatStr, TClientDataSet& masterCds,
              QString* stepMarker, QString* error);

    // Step 1: printData must be an array of objects.
    bool BindDataBlocks(const Json* printData, TClientDataSet& masterCds, QString* stepMarker,
                        QString* error);
    // Step 2: nothing to do for an empty format or the text "null".
    static bool HasFormat(const QString& formatStr);
    bool LoadFormat(const QString& formatStr, QString* error);
    // Step 3: variables that are not an array count as absent.
    bool SetVariables(const Json* variables, QString* error);

    // Removes the data sources made here from the report and releases them and their
    // tables. Runs from the destructor too.
    void Release();
    int dataSourceCount() const { return int(m_dataSources.size()); }

    // The format text as the byte stream it is loaded from: lines ended by CR LF, UTF-8
    // with a byte-order mark.
    static QByteArray FormatStream(const QString& formatStr);
    // A string-literal expression that evaluates to exactly value.
    static QString QuoteValue(const QString& value);

private:
    TfrxReport& m_report;
    std::vector<std::unique_ptr<TClientDataSet>> m_tables;
    std::vector<std::unique_ptr<TfrxDBDataset>> m_dataSources;
};
