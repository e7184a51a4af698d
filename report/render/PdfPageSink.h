#pragma once

#include "report/render/PageSink.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <memory>

// Writes pages into a PDF file with a text layer. The file is written under a temporary
// name and appears only when finish() succeeds.
class PdfPageSink : public PageSink
{
public:
    explicit PdfPageSink(const QString& path);
    ~PdfPageSink() override;

    // A printer's dots per inch: the pages are drawn on its dots (barcode modules on whole
    // dots) as on the printer itself. Set before the first page.
    void setResolution(int dpi) { m_dpi = dpi; }
    // The document's title (what a PDF viewer shows); may be set until finish(), when the
    // title depends on the pages written.
    void setTitle(const QString& title) { m_title = title; }

    bool addPage(const PreparedPage& page, QString* error) override;
    bool finish(QString* error) override;
    void abort() override;

private:
    static const QString Creator;

    QSaveFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    int m_dpi = 0;
    QString m_title;
    QString m_writtenTitle;
};
