#pragma once

#include <QString>
#include <QVariant>

class TClientDataSet;

// Field types of the in-memory table.
enum class TFieldType
{
    ftUnknown,
    ftString,
    ftWideString,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftBoolean,
    ftDateTime
};

// One field of a TClientDataSet: its definition and display label, and access to its value
// in the dataset's current record (the record being appended or edited, if any).
class TField
{
public:
    TField(TClientDataSet* dataSet, int index, const QString& name, TFieldType type, int size,
           bool required);

    const QString& FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    // Width in characters of text fields; 0 for others.
    int Size() const { return m_size; }
    bool Required() const { return m_required; }
    int Index() const { return m_index; }
    bool IsText() const
    {
        return m_type == TFieldType::ftString || m_type == TFieldType::ftWideString;
    }

    // The label under which the field is shown; its name when none was set.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString& label) { m_displayLabel = label; }

    bool IsNull() const;
    QVariant Value() const;
    // Text of the value: numbers as the shortest decimal with a point; empty when null.
    QString AsString() const;
    double AsFloat() const;
    // Stores text: an empty text clears a number field; a text field keeps at most Size()
    // characters. Fails when no record is being edited or a number field gets no number.
    bool SetAsString(const QString& text, QString* error = nullptr);
    bool SetValue(const QVariant& value, QString* error = nullptr);
    void Clear();

    // The text form of any stored value of this field's type.
    QString textOf(const QVariant& v) const;

private:
    TClientDataSet* m_dataSet;
    int m_index;
    QString m_name;
    TFieldType m_type;
    int m_size;
    bool m_required;
    QString m_displayLabel;
};
