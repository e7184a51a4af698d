#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Functions announced to the report's expressions with AddFunction: their script
// declaration, category and description, and the parts the expression layer needs
// (name, parameter names and types, result type). Calls reach the report's
// OnUserFunction handler.
class TfrxFunctionList
{
public:
    struct Function
    {
        QString declaration;
        QString category;
        QString description;
        QString name;
        QStringList paramNames;
        QStringList paramTypes;
        QString resultType; // empty for a procedure
    };

    // Parses "function Name(a, b: String; c: Real): Boolean" as the expressions read it
    // (UserFunctionList): a function has a result type, a procedure none; false with a reason
    // naming the declaration otherwise. A name announced again replaces the entry.
    bool Add(const QString& declaration, const QString& category, const QString& description,
             QString* error = nullptr);
    int Count() const { return int(m_items.size()); }
    const Function& Items(int i) const { return m_items.at(i); }
    // By name, case-blind; nullptr when not announced.
    const Function* Find(const QString& name) const;
    void Clear() { m_items.clear(); }

    static bool Parse(const QString& declaration, Function* out, QString* error);

private:
    QList<Function> m_items;
};
