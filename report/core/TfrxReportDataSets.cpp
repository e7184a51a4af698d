#include "report/core/TfrxReportDataSets.h"

#include "report/core/TfrxDBDataset.h"

void TfrxReportDataSets::Add(TfrxDBDataset* dataSet)
{
    if (!dataSet)
        return;
    Item item;
    item.dataSet = dataSet;
    item.dataSetName = dataSet->UserName();
    m_items.append(item);
}

int TfrxReportDataSets::IndexOf(const TfrxDBDataset* dataSet) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).dataSet == dataSet)
            return i;
    }
    return -1;
}

void TfrxReportDataSets::Remove(const TfrxDBDataset* dataSet)
{
    if (!dataSet)
        return;
    m_items.removeIf(
        [dataSet](const Item& item) { return !item.fromFile && item.dataSet == dataSet; });
    for (Item& item : m_items) {
        if (item.dataSet == dataSet)
            item.dataSet = nullptr;
    }
}

TfrxDBDataset* TfrxReportDataSets::Find(const QString& name) const
{
    for (const Item& item : m_items) {
        if (item.dataSet && item.dataSet->UserName().compare(name, Qt::CaseInsensitive) == 0)
            return item.dataSet;
    }
    return nullptr;
}

TfrxDBDataset* TfrxReportDataSets::FindByComponent(const QString& componentName) const
{
    for (const Item& item : m_items) {
        if (item.fromFile && item.fileProps.value(QStringLiteral("DataSet"))
                                     .compare(componentName, Qt::CaseInsensitive) == 0) {
            if (TfrxDBDataset* ds = Find(item.dataSetName))
                return ds;
        }
    }
    return nullptr;
}

QList<TfrxDBDataset*> TfrxReportDataSets::dataSources() const
{
    QList<TfrxDBDataset*> out;
    for (const Item& item : m_items) {
        if (item.dataSet && !out.contains(item.dataSet))
            out.append(item.dataSet);
    }
    return out;
}

void TfrxReportDataSets::clearFileItems()
{
    m_items.removeIf([](const Item& item) { return item.fromFile; });
}

void TfrxReportDataSets::addFileItem(const FrxProperties& props)
{
    Item item;
    item.fromFile = true;
    item.fileProps = props;
    item.dataSetName = props.value(QStringLiteral("DataSetName"));
    item.dataSet = Find(item.dataSetName);
    m_items.append(item);
}
