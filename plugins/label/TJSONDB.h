#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

class TClientDataSet;

// Converts between JSON arrays and in-memory tables: field definitions and rows of a
// label request into a table, and a table back into a JSON array. Stateless.
class TJSONDB
{
public:
    using Json = nlohmann::ordered_json;

    // Defines dstCDS's fields from fieldArr when it has none yet (number fields for
    // "dataType" "0" without a reference column, text fields of at least 100 characters
    // otherwise, display labels from "fieldDes"), then appends one record per element of
    // rowsArr (nullptr: no rows). On failure error holds the nested message
    // "行:<step>错误..." naming where it failed; records made before it stay.
    static bool JsonToClientDataSet(const Json* fieldArr, const Json* rowsArr,
                                    TClientDataSet& dstCDS, QString* error);
    // All records as a compact JSON array of objects with every value as a string, UTF-8.
    static QByteArray ClientDataSetToJSON(TClientDataSet& srcCDS);

    // A request member read as text: a string's content, a number's or boolean's JSON
    // spelling, the empty text for null or a missing member; objects and arrays as JSON.
    static QString AsText(const Json& value);
    static QString MemberText(const Json& object, const char* name);
    // The member when object is an object that has it, else nullptr.
    static const Json* Member(const Json& object, const char* name);
    static QString Dump(const Json& value);
};
