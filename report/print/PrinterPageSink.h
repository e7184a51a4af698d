#pragma once

#include "report/render/PageSink.h"

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>

class QPrinter;

// Sends pages to a set-up printer; each page keeps its own paper size. The job goes to
// the printer system when finish() ends the painter.
class PrinterPageSink : public PageSink
{
public:
    explicit PrinterPageSink(QPrinter& printer);
    ~PrinterPageSink() override;

    bool addPage(const PreparedPage& page, QString* error) override;
    bool finish(QString* error) override;
    void abort() override;

private:
    QPageLayout layoutFor(const QSizeF& paperMm) const;

    QPrinter& m_printer;
    QList<QPageSize> m_printerSizes; // the papers the printer lists
    QPainter m_painter;
};
