#include "report/designer/ObjectGroups.h"

#include <algorithm>

QString ObjectGroups::group(const QStringList& members)
{
    QStringList unique;
    for (const QString& m : members) {
        if (!unique.contains(m))
            unique << m;
    }
    if (unique.size() < 2)
        return QString();
    for (Group& g : m_groups)
        g.members.removeIf([&](const QString& m) { return unique.contains(m); });
    m_groups.removeIf([](const Group& g) { return g.members.size() < 2; });
    QString name;
    for (int i = 1;; ++i) {
        name = QStringLiteral("组合%1").arg(i);
        if (std::none_of(m_groups.cbegin(), m_groups.cend(),
                         [&](const Group& g) { return g.name == name; }))
            break;
    }
    m_groups.append({name, unique});
    return name;
}

bool ObjectGroups::ungroup(const QStringList& names)
{
    return m_groups.removeIf([&](const Group& g) {
        return std::any_of(names.cbegin(), names.cend(),
                           [&](const QString& n) { return g.members.contains(n); });
    }) > 0;
}

QStringList ObjectGroups::withGroup(const QString& name) const
{
    for (const Group& g : m_groups) {
        if (g.members.contains(name))
            return g.members;
    }
    return {name};
}
