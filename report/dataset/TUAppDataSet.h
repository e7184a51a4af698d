#pragma once

#include <QString>
#include <QStringList>

class TClientDataSet;
class TField;

// The application operations that work on an in-memory table (TClientDataSet): list
// filling, duplicate-key checks and saving a field to a file. Stateless; reached through the
// shared instance UAppDataSet. Kept apart from TUApp so that programs without tables do not
// link the report core.
class TUAppDataSet
{
public:
    // Clears the list and fills it with the text of the field in every record, from the
    // first. Records are read in place, so the cursor, a pending append or edit and the views
    // stay as they were. Nothing more when the table is absent or closed or has no such field.
    static void AddStrItems(TClientDataSet* TblName, const QString& FldName, QStringList& pItems);
    // Index of the first entry equal to the field's text in the current record; -1 when none
    // is, or when table or field is missing.
    static int GetStrItemsIndex(TClientDataSet* TblName, const QString& FldName,
                                const QStringList& pItems);

    // True when at least two records, the current one included (also while it is appended
    // or edited), agree with the current record in every key field (names separated by ";",
    // values compared as text). False with a reason in error when no key field is named
    // ("请首先设置主键字段。"), the table is missing or closed, or a key field does not exist.
    static bool IsRepeated(TClientDataSet* pDataset, const QString& sKeyFieldName,
                           QString* error = nullptr);
    // When IsRepeated: shows the error box "录入重复。", assigns the first key field its own
    // value again and returns false, which ends the user's action at the caller. Also false,
    // with the reason, when IsRepeated fails; true when the record may be kept.
    static bool CtrlRepeat(TClientDataSet* pDataset, const QString& sKeyFieldName,
                           QString* error = nullptr);

    // Writes the field's bytes (a byte-array value as it is, a text value as UTF-8) to the
    // file, inflated first when IsZip, creating the file's folder when missing. False with a
    // reason on any failure; an existing file is then left as it was.
    static bool SaveFieldToFile(const TField* BlobField, const QString& FileName, bool IsZip,
                                QString* error = nullptr);
};

inline constexpr TUAppDataSet UAppDataSet{};
