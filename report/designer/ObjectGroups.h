#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Named sets of objects that are selected as one: choosing any member chooses them all.
// The label format has no place for such sets, so they belong to the designing session
// (and its undo history), not to the saved file. Members are object names; names no
// longer in the report are passed over.
class ObjectGroups
{
public:
    struct Group
    {
        QString name;
        QStringList members;
        bool operator==(const Group&) const = default;
    };

    const QList<Group>& groups() const { return m_groups; }
    bool isEmpty() const { return m_groups.isEmpty(); }
    // Makes one group of members (at least two), taking them out of the groups they were
    // in; returns its name, empty when there were fewer than two.
    QString group(const QStringList& members);
    // Dissolves every group holding one of names; false when none did.
    bool ungroup(const QStringList& names);
    // Every member of the groups of name, name included; just name when it is in none.
    QStringList withGroup(const QString& name) const;
    bool operator==(const ObjectGroups&) const = default;

private:
    QList<Group> m_groups;
};
