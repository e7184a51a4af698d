#include "report/core/TfrxVariables.h"

int TfrxVariables::IndexOf(const QString& name) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TfrxVariables::Add(const QString& name, const QString& value)
{
    m_items.append(Item{name, value, !IsCategory(name)});
    return int(m_items.size()) - 1;
}

int TfrxVariables::AddItem(const Item& item)
{
    m_items.append(item);
    return int(m_items.size()) - 1;
}

void TfrxVariables::Insert(int index, const QString& name, const QString& value)
{
    m_items.insert(qBound(0, index, int(m_items.size())), Item{name, value, !IsCategory(name)});
}

void TfrxVariables::SetItemValue(int index, const QString& value)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index].value = value;
    m_items[index].hasValue = true;
}

void TfrxVariables::AddVariable(const QString& category, const QString& name, const QString& value)
{
    const int existing = IndexOf(name);
    if (existing >= 0 && !IsCategory(m_items.at(existing).name)) {
        SetItemValue(existing, value);
        return;
    }
    int cat = IndexOf(QLatin1Char(' ') + category);
    if (cat < 0) {
        Add(QLatin1Char(' ') + category);
        Add(name, value);
        return;
    }
    int at = cat + 1;
    while (at < m_items.size() && !IsCategory(m_items.at(at).name))
        ++at;
    Insert(at, name, value);
}

QString TfrxVariables::Value(const QString& name) const
{
    const int i = IndexOf(name);
    return i >= 0 ? m_items.at(i).value : QString();
}

void TfrxVariables::SetValue(const QString& name, const QString& value)
{
    const int i = IndexOf(name);
    if (i >= 0)
        SetItemValue(i, value);
    else
        Add(name, value);
}

QList<QString> TfrxVariables::Categories() const
{
    QList<QString> out;
    for (const Item& item : m_items) {
        if (IsCategory(item.name))
            out.append(item.name.mid(1));
    }
    return out;
}

QList<int> TfrxVariables::VariablesOf(const QString& category) const
{
    QList<int> out;
    int i = IndexOf(QLatin1Char(' ') + category);
    if (i < 0)
        return out;
    for (++i; i < m_items.size() && !IsCategory(m_items.at(i).name); ++i)
        out.append(i);
    return out;
}
