#pragma once

#include <QList>
#include <QString>

// The attributes of one element of a report file, in file order, with their values as
// written (decimal points already normalised by the reader). Names compare without regard
// to letter case, so a name written in other case reads the same. Keeping the order and the
// raw values is what lets a loaded file be saved again byte for byte.
class FrxProperties
{
public:
    struct Entry
    {
        QString name;
        QString value;
    };

    int count() const { return int(m_entries.size()); }
    const Entry& at(int i) const { return m_entries.at(i); }
    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    int indexOf(const QString& name) const;
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    // The value, or def when the attribute is absent.
    QString value(const QString& name, const QString& def = QString()) const;

    // Replaces the value in place, or adds the attribute: before a trailing "Text" (the
    // format writes a memo's text last), otherwise at the end.
    void set(const QString& name, const QString& value);
    // Adds at the end without looking for an existing entry (the reader's path).
    void append(const QString& name, const QString& value);
    bool remove(const QString& name);
    void clear() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
};
