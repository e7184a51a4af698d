#pragma once

#include "report/core/FrxProperties.h"

#include <QList>
#include <QString>

class TfrxDBDataset;

// The data sources a report uses. Entries registered at run time point at a data source
// (not owned); entries read from a file name one and keep their attributes so they are
// written back unchanged. Names resolve against the registered data sources' UserName.
class TfrxReportDataSets
{
public:
    struct Item
    {
        TfrxDBDataset* dataSet = nullptr;
        QString dataSetName;
        FrxProperties fileProps; // attributes of the file's <item>; empty for run-time ones
        bool fromFile = false;
    };

    int Count() const { return int(m_items.size()); }
    const Item& Items(int i) const { return m_items.at(i); }
    // Registers a data source under its UserName.
    void Add(TfrxDBDataset* dataSet);
    void Delete(int i) { m_items.removeAt(i); }
    void Clear() { m_items.clear(); }
    int IndexOf(const TfrxDBDataset* dataSet) const;
    // Forgets a data source that is going away: its run-time entries go, file entries that
    // resolved to it stay as names.
    void Remove(const TfrxDBDataset* dataSet);

    // The registered data source named name (case-blind), or nullptr.
    TfrxDBDataset* Find(const QString& name) const;
    // The registered data source behind a file entry's DataSet component name, or nullptr.
    TfrxDBDataset* FindByComponent(const QString& componentName) const;
    // Every registered data source, once each, in registration order.
    QList<TfrxDBDataset*> dataSources() const;

    // Loading: drops the entries of the previous file, keeps run-time registrations.
    void clearFileItems();
    void addFileItem(const FrxProperties& props);

private:
    QList<Item> m_items;
};
