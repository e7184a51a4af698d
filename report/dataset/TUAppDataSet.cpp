#include "report/dataset/TUAppDataSet.h"

#include "common/ZlibStream.h"
#include "common/ui/TUAppUi.h"
#include "report/core/TClientDataSet.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

void TUAppDataSet::AddStrItems(TClientDataSet* TblName, const QString& FldName, QStringList& pItems)
{
    pItems.clear();
    if (!TblName || !TblName->Active())
        return;
    TField* field = TblName->FindField(FldName);
    if (!field)
        return;
    // Reading stored records leaves a pending append or edit alone.
    for (int r = 0; r < TblName->RecordCount(); ++r)
        pItems.append(field->textOf(TblName->ValueAt(r, field->Index())));
}

int TUAppDataSet::GetStrItemsIndex(TClientDataSet* TblName, const QString& FldName,
                                   const QStringList& pItems)
{
    if (!TblName || !TblName->Active())
        return -1;
    const TField* field = TblName->FindField(FldName);
    return field ? int(pItems.indexOf(field->AsString())) : -1;
}

bool TUAppDataSet::IsRepeated(TClientDataSet* pDataset, const QString& sKeyFieldName,
                              QString* error)
{
    const QStringList names = sKeyFieldName.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return fail(error, QStringLiteral("请首先设置主键字段。"));
    if (!pDataset || !pDataset->Active())
        return fail(error, QStringLiteral("The table is not open"));
    QList<const TField*> keys;
    QStringList current;
    for (const QString& name : names) {
        const TField* field = pDataset->FindField(name.trimmed());
        if (!field)
            return fail(error, QStringLiteral("No field named %1").arg(name.trimmed()));
        keys.append(field);
        current.append(field->AsString());
    }
    const TClientDataSet::State state = pDataset->state();
    // While appending, the current record is not stored yet; while editing, its stored old
    // version stands for it and must not be counted a second time.
    const int editedRecord = state == TClientDataSet::State::Edit ? pDataset->RecNo() - 1 : -1;
    int matches = state == TClientDataSet::State::Browse ? 0 : 1;
    if (state == TClientDataSet::State::Browse && pDataset->IsEmpty())
        return false;
    for (int r = 0; r < pDataset->RecordCount() && matches < 2; ++r) {
        if (r == editedRecord)
            continue;
        bool same = true;
        for (int k = 0; k < keys.size() && same; ++k)
            same = keys.at(k)->textOf(pDataset->ValueAt(r, keys.at(k)->Index())) == current.at(k);
        if (same)
            ++matches;
    }
    return matches >= 2;
}

bool TUAppDataSet::CtrlRepeat(TClientDataSet* pDataset, const QString& sKeyFieldName,
                              QString* error)
{
    QString reason;
    const bool repeated = IsRepeated(pDataset, sKeyFieldName, &reason);
    if (!reason.isEmpty())
        return fail(error, reason);
    if (!repeated)
        return true;
    TUAppUi::ErrorMsgBox(QStringLiteral("录入重复。"));
    // The table has no change or validation events, so the assignment triggers nothing.
    TField* first = pDataset->FindField(
        sKeyFieldName.split(QLatin1Char(';'), Qt::SkipEmptyParts).first().trimmed());
    if (pDataset->state() != TClientDataSet::State::Browse)
        first->SetValue(first->Value());
    return false;
}

bool TUAppDataSet::SaveFieldToFile(const TField* BlobField, const QString& FileName, bool IsZip,
                                   QString* error)
{
    if (!BlobField)
        return fail(error, QStringLiteral("No field given"));
    const QVariant value = BlobField->Value();
    QByteArray bytes =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    if (IsZip) {
        QByteArray plain;
        if (!ZlibStream::decompress(bytes, plain, error))
            return false;
        bytes = plain;
    }
    const QFileInfo target(FileName);
    if (!QDir().mkpath(target.absolutePath()))
        return fail(error,
                    QStringLiteral("Unable to create the folder %1").arg(target.absolutePath()));
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(error,
                    QStringLiteral("Unable to write %1: %2").arg(FileName, file.errorString()));
    return true;
}
