#pragma once

#include <QList>
#include <QString>

// The report's variables: an ordered list of names and values, where a value is an
// expression. An entry whose name starts with a space is a category; the variables after
// it, up to the next category, belong to it. Names compare without regard to letter case.
class TfrxVariables
{
public:
    struct Item
    {
        QString name;
        QString value;
        bool hasValue = false; // false: the file's entry had no Value attribute
    };

    int Count() const { return int(m_items.size()); }
    const Item& Items(int i) const { return m_items.at(i); }
    int IndexOf(const QString& name) const;
    // Appends an entry; returns its index.
    int Add(const QString& name, const QString& value = QString());
    int AddItem(const Item& item);
    void Insert(int index, const QString& name, const QString& value = QString());
    void Delete(int index) { m_items.removeAt(index); }
    void Clear() { m_items.clear(); }
    void SetItemValue(int index, const QString& value);

    static bool IsCategory(const QString& name) { return name.startsWith(u' '); }

    // Sets the value of the variable called name in any category; otherwise adds it at the
    // end of the category's block, adding the category entry when it is missing.
    void AddVariable(const QString& category, const QString& name, const QString& value);
    // The value (expression) of a variable; empty when absent.
    QString Value(const QString& name) const;
    // Sets an existing variable's value or appends the variable at the end.
    void SetValue(const QString& name, const QString& value);

    // Category names (without the leading space) and the variables of one category.
    QList<QString> Categories() const;
    QList<int> VariablesOf(const QString& category) const;

private:
    QList<Item> m_items;
};
