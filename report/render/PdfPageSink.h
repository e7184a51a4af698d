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

    bool addPage(const PreparedPage& page, QString* error) override;
    bool finish(QString* error) override;
    void abort() override;

private:
    QSaveFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
};
