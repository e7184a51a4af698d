#include "report/core/TClientDataSet.h"

bool TClientDataSet::AddFieldDef(const QString& name, TFieldType type, int size, bool required,
                                 QString* error)
{
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("字段名不能为空");
        return false;
    }
    for (const FieldDef& d : m_defs) {
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
            if (error)
                *error = QStringLiteral("字段名'%1'重复").arg(name);
            return false;
        }
    }
    m_defs.append(FieldDef{name, type, size, required});
    return true;
}

bool TClientDataSet::CreateDataSet(QString* error)
{
    Q_UNUSED(error);
    m_fields.clear();
    for (int i = 0; i < m_defs.size(); ++i) {
        const FieldDef& d = m_defs.at(i);
        const bool text = d.type == TFieldType::ftString || d.type == TFieldType::ftWideString;
        m_fields.push_back(
            std::make_unique<TField>(this, i, d.name, d.type, text ? d.size : 0, d.required));
    }
    m_records.clear();
    m_buffer.clear();
    m_state = State::Inactive;
    Open();
    return true;
}

void TClientDataSet::Open()
{
    if (m_state != State::Inactive)
        return;
    m_state = State::Browse;
    First();
}

void TClientDataSet::Close()
{
    m_buffer.clear();
    m_state = State::Inactive;
}

TField* TClientDataSet::FindField(const QString& name) const
{
    const int i = FieldIndex(name);
    return i >= 0 ? m_fields.at(size_t(i)).get() : nullptr;
}

int TClientDataSet::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i]->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool TClientDataSet::Append(QString* error)
{
    if (m_state == State::Inactive) {
        if (error)
            *error = QStringLiteral("数据集未打开");
        return false;
    }
    if (m_state != State::Browse && !Post(error))
        return false;
    m_buffer = QList<QVariant>(FieldCount());
    m_state = State::Insert;
    return true;
}

bool TClientDataSet::Edit(QString* error)
{
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (m_state == State::Inactive || m_cursor >= m_records.size()) {
        if (error)
            *error = QStringLiteral("没有可编辑的记录");
        return false;
    }
    m_buffer = m_records.at(m_cursor);
    m_state = State::Edit;
    return true;
}

bool TClientDataSet::Post(QString* error)
{
    if (m_state == State::Insert || m_state == State::Edit) {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i]->Required() && m_buffer.at(int(i)).isNull()) {
                if (error)
                    *error = QStringLiteral("字段'%1'必须有值").arg(m_fields[i]->FieldName());
                return false;
            }
        }
        if (m_state == State::Insert) {
            m_records.append(m_buffer);
            m_cursor = int(m_records.size()) - 1;
        } else {
            m_records[m_cursor] = m_buffer;
        }
        m_buffer.clear();
        m_state = State::Browse;
        m_bof = m_eof = false;
    }
    return true;
}

void TClientDataSet::Cancel()
{
    if (m_state == State::Insert || m_state == State::Edit) {
        m_buffer.clear();
        m_state = State::Browse;
    }
}

void TClientDataSet::EmptyDataSet()
{
    m_records.clear();
    m_buffer.clear();
    if (m_state != State::Inactive)
        m_state = State::Browse;
    First();
}

void TClientDataSet::First()
{
    checkBrowseMode();
    m_cursor = 0;
    m_bof = true;
    m_eof = m_records.isEmpty();
}

void TClientDataSet::Next()
{
    checkBrowseMode();
    if (m_cursor + 1 < m_records.size()) {
        ++m_cursor;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void TClientDataSet::Prior()
{
    checkBrowseMode();
    if (m_cursor > 0) {
        --m_cursor;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void TClientDataSet::Last()
{
    checkBrowseMode();
    m_cursor = qMax(0, int(m_records.size()) - 1);
    m_eof = true;
    m_bof = m_records.isEmpty();
}

bool TClientDataSet::Eof() const
{
    return m_eof || m_records.isEmpty();
}

int TClientDataSet::RecNo() const
{
    return m_records.isEmpty() ? 0 : m_cursor + 1;
}

bool TClientDataSet::SetRecNo(int recNo)
{
    if (recNo < 1 || recNo > m_records.size())
        return false;
    checkBrowseMode();
    m_cursor = recNo - 1;
    m_bof = m_eof = false;
    return true;
}

QVariant TClientDataSet::ValueAt(int record, int field) const
{
    if (record < 0 || record >= m_records.size() || field < 0 || field >= FieldCount())
        return QVariant();
    return m_records.at(record).at(field);
}

const QList<QVariant>* TClientDataSet::currentRow() const
{
    if (m_state == State::Insert || m_state == State::Edit)
        return &m_buffer;
    if (m_state == State::Inactive || m_cursor >= m_records.size())
        return nullptr;
    return &m_records.at(m_cursor);
}

QList<QVariant>* TClientDataSet::editRow()
{
    return (m_state == State::Insert || m_state == State::Edit) ? &m_buffer : nullptr;
}

void TClientDataSet::checkBrowseMode()
{
    // Moving the cursor stores a pending record, so no edit is lost by browsing; a record
    // that cannot be stored is dropped rather than left half-edited.
    if ((m_state == State::Insert || m_state == State::Edit) && !Post())
        Cancel();
}
