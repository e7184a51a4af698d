#include "report/core/TfrxDBDataset.h"

#include "report/core/TClientDataSet.h"

QStringList TfrxDBDataset::FieldNames() const
{
    QStringList out;
    if (!m_dataSet)
        return out;
    if (m_fieldAliases.isEmpty()) {
        for (int i = 0; i < m_dataSet->FieldCount(); ++i)
            out.append(m_dataSet->Fields(i)->FieldName());
        return out;
    }
    for (const QString& entry : m_fieldAliases) {
        if (entry.startsWith(u'-'))
            continue;
        const int eq = entry.indexOf(u'=');
        out.append(eq >= 0 ? entry.mid(eq + 1) : entry);
    }
    return out;
}

int TfrxDBDataset::FieldIndex(const QString& aliasOrName) const
{
    if (!m_dataSet)
        return -1;
    for (const QString& entry : m_fieldAliases) {
        const bool hidden = entry.startsWith(u'-');
        const QString e = hidden ? entry.mid(1) : entry;
        const int eq = e.indexOf(u'=');
        if (eq < 0)
            continue;
        if (!hidden && e.mid(eq + 1).compare(aliasOrName, Qt::CaseInsensitive) == 0)
            return m_dataSet->FieldIndex(e.left(eq));
    }
    return m_dataSet->FieldIndex(aliasOrName);
}

TField* TfrxDBDataset::Field(const QString& aliasOrName) const
{
    const int i = FieldIndex(aliasOrName);
    return i >= 0 ? m_dataSet->Fields(i) : nullptr;
}

QVariant TfrxDBDataset::Value(const QString& aliasOrName) const
{
    TField* f = Field(aliasOrName);
    return f ? f->Value() : QVariant();
}

QString TfrxDBDataset::DisplayText(const QString& aliasOrName) const
{
    TField* f = Field(aliasOrName);
    return f ? f->AsString() : QString();
}

bool TfrxDBDataset::IsNull(const QString& aliasOrName) const
{
    TField* f = Field(aliasOrName);
    return !f || f->IsNull();
}

void TfrxDBDataset::First()
{
    if (m_dataSet)
        m_dataSet->First();
}

void TfrxDBDataset::Next()
{
    if (m_dataSet)
        m_dataSet->Next();
}

bool TfrxDBDataset::Eof() const
{
    return !m_dataSet || m_dataSet->Eof();
}

int TfrxDBDataset::RecNo() const
{
    return m_dataSet ? m_dataSet->RecNo() : 0;
}

int TfrxDBDataset::RecordCount() const
{
    return m_dataSet ? m_dataSet->RecordCount() : 0;
}
