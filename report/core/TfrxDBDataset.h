#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class TClientDataSet;
class TField;

// A named data source of a report over an in-memory table. Reports refer to it by
// UserName and to its fields by alias: FieldAliases holds "field=alias" entries (an entry
// starting with "-" hides its field); without aliases every field shows under its name.
// Does not own its table.
class TfrxDBDataset
{
public:
    TfrxDBDataset() = default;
    TfrxDBDataset(const TfrxDBDataset&) = delete;
    TfrxDBDataset& operator=(const TfrxDBDataset&) = delete;

    TClientDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TClientDataSet* dataSet) { m_dataSet = dataSet; }
    const QString& UserName() const { return m_userName; }
    void SetUserName(const QString& name) { m_userName = name; }
    const QString& Description() const { return m_description; }
    void SetDescription(const QString& d) { m_description = d; }
    QStringList& FieldAliases() { return m_fieldAliases; }
    const QStringList& FieldAliases() const { return m_fieldAliases; }

    // The names under which the report sees the fields, in field order.
    QStringList FieldNames() const;
    // Index of the table field for an alias (case-blind), else for a field name; -1.
    int FieldIndex(const QString& aliasOrName) const;
    bool HasField(const QString& aliasOrName) const { return FieldIndex(aliasOrName) >= 0; }
    TField* Field(const QString& aliasOrName) const;
    // Value in the current record; invalid QVariant for an unknown field or no record.
    QVariant Value(const QString& aliasOrName) const;
    QString DisplayText(const QString& aliasOrName) const;
    bool IsNull(const QString& aliasOrName) const;

    // Cursor, delegated to the table.
    void First();
    void Next();
    bool Eof() const;
    int RecNo() const;
    int RecordCount() const;

private:
    TClientDataSet* m_dataSet = nullptr;
    QString m_userName;
    QString m_description;
    QStringList m_fieldAliases;
};
