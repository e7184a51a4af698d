#include "report/designer/DataTree.h"

#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"

#include <QMimeData>

namespace {
constexpr int ExpressionRole = Qt::UserRole + 1;
}

DataTree::DataTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderLabel(QStringLiteral("数据"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString expression = expressionOf(item);
        if (!expression.isEmpty())
            emit fieldActivated(expression);
    });
}

void DataTree::fill(const TfrxReport& report)
{
    clear();
    for (TfrxDBDataset* ds : report.DataSets().dataSources()) {
        auto* sourceItem = new QTreeWidgetItem(this, QStringList{ds->UserName()});
        sourceItem->setFlags(Qt::ItemIsEnabled);
        for (const QString& field : ds->FieldNames()) {
            auto* fieldItem = new QTreeWidgetItem(sourceItem, QStringList{field});
            fieldItem->setData(0, ExpressionRole, fieldExpression(ds->UserName(), field));
            fieldItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    if (report.Variables().Count() > 0) {
        auto* variables = new QTreeWidgetItem(this, QStringList{QStringLiteral("变量")});
        variables->setFlags(Qt::ItemIsEnabled);
        QTreeWidgetItem* parent = variables;
        for (int i = 0; i < report.Variables().Count(); ++i) {
            const QString name = report.Variables().Items(i).name;
            if (TfrxVariables::IsCategory(name)) {
                parent = new QTreeWidgetItem(variables, QStringList{name.trimmed()});
                parent->setFlags(Qt::ItemIsEnabled);
                continue;
            }
            auto* item = new QTreeWidgetItem(parent, QStringList{name});
            item->setData(0, ExpressionRole, QStringLiteral("[%1]").arg(name));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    expandAll();
}

QString DataTree::expressionOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, ExpressionRole).toString() : QString();
}

QString DataTree::fieldExpression(const QString& source, const QString& field)
{
    return QStringLiteral("[%1.\"%2\"]").arg(source, field);
}

QStringList DataTree::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData* DataTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty() || expressionOf(items.first()).isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(expressionOf(items.first()));
    return data;
}
