#pragma once

#include <QTreeWidget>

class TfrxReport;

// The report's data sources with their fields (by alias), then its variables by category.
// A field drags as the memo text [Source."Field"], a variable as [Name]; double-clicking
// one asks for such a memo too.
class DataTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit DataTree(QWidget* parent = nullptr);

    void fill(const TfrxReport& report);
    // The expression a field item stands for; empty for data-source items.
    static QString expressionOf(const QTreeWidgetItem* item);
    static QString fieldExpression(const QString& source, const QString& field);

signals:
    void fieldActivated(const QString& expression);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};
