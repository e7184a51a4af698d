#pragma once

#include "report/core/TField.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// The in-memory table behind a data source: field definitions, fields with display labels,
// records appended in order, values read and written as text, and a cursor. Field names
// compare without regard to letter case.
class TClientDataSet
{
public:
    struct FieldDef
    {
        QString name;
        TFieldType type = TFieldType::ftWideString;
        int size = 0;
        bool required = false;
    };
    enum class State
    {
        Inactive,
        Browse,
        Insert,
        Edit
    };

    TClientDataSet() = default;
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    // Field definitions (names unique, case-blind); CreateDataSet turns them into fields and
    // empty storage and opens the table. A table without fields still holds records.
    bool AddFieldDef(const QString& name, TFieldType type, int size, bool required,
                     QString* error = nullptr);
    const QList<FieldDef>& FieldDefs() const { return m_defs; }
    void ClearFieldDefs() { m_defs.clear(); }
    bool CreateDataSet(QString* error = nullptr);
    void Open();
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    int FieldCount() const { return int(m_fields.size()); }
    TField* Fields(int i) const { return m_fields.at(size_t(i)).get(); }
    TField* FindField(const QString& name) const;
    int FieldIndex(const QString& name) const;

    // Appending and editing; Post stores the record, Cancel drops the changes.
    bool Append(QString* error = nullptr);
    bool Edit(QString* error = nullptr);
    bool Post(QString* error = nullptr);
    void Cancel();
    void EmptyDataSet();

    // Cursor over the records, 1-based RecNo (0 when empty).
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const { return m_bof; }
    int RecNo() const;
    bool SetRecNo(int recNo);
    int RecordCount() const { return int(m_records.size()); }
    bool IsEmpty() const { return m_records.isEmpty(); }

    // Notifications to attached views are suspended while the count is above zero.
    void DisableControls() { ++m_disableCount; }
    void EnableControls() { m_disableCount = qMax(0, m_disableCount - 1); }
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Direct read of any record (0-based) without moving the cursor; null when out of range.
    QVariant ValueAt(int record, int field) const;

private:
    friend class TField;
    // The record a field reads: the edit buffer while editing, else the current record.
    const QList<QVariant>* currentRow() const;
    QList<QVariant>* editRow();
    void checkBrowseMode();

    QList<FieldDef> m_defs;
    std::vector<std::unique_ptr<TField>> m_fields;
    QList<QList<QVariant>> m_records;
    QList<QVariant> m_buffer;
    int m_cursor = 0; // 0-based; == RecordCount() when past the end
    bool m_bof = true;
    bool m_eof = true;
    State m_state = State::Inactive;
    int m_disableCount = 0;
};
