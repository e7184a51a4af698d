#include "report/core/FrxProperties.h"

int FrxProperties::indexOf(const QString& name) const
{
    // Names that differ in length never match (case folding is per character); checking
    // that first keeps the common miss cheap, and every object reads dozens per record.
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString& entry = m_entries.at(i).name;
        if (entry.size() == name.size() && entry.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString FrxProperties::value(const QString& name, const QString& def) const
{
    const int i = indexOf(name);
    return i >= 0 ? m_entries.at(i).value : def;
}

void FrxProperties::set(const QString& name, const QString& value)
{
    const int i = indexOf(name);
    if (i >= 0) {
        m_entries[i].value = value;
        return;
    }
    if (!m_entries.isEmpty() && m_entries.last().name.compare(u"Text", Qt::CaseInsensitive) == 0 &&
        name.compare(u"Text", Qt::CaseInsensitive) != 0) {
        m_entries.insert(m_entries.size() - 1, Entry{name, value});
        return;
    }
    m_entries.append(Entry{name, value});
}

void FrxProperties::append(const QString& name, const QString& value)
{
    m_entries.append(Entry{name, value});
}

bool FrxProperties::remove(const QString& name)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    m_entries.removeAt(i);
    return true;
}
