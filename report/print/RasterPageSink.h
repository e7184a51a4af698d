#pragma once

#include "report/render/PageSink.h"

#include <QFile>

#include <memory>

struct _cups_raster_s;

// Writes pages as a CUPS raster stream at a printer's resolution, one bit a dot, each page
// exactly the label's size and the right way round. Label printer drivers take it as it is,
// where a PDF of a landscape label would be matched to a listed portrait size and turned.
class RasterPageSink : public PageSink
{
public:
    RasterPageSink(const QString& path, int dpi, int copies);
    ~RasterPageSink() override;

    bool addPage(const PreparedPage& page, QString* error) override;
    bool finish(QString* error) override;
    void abort() override;

    static constexpr const char* MimeType = "application/vnd.cups-raster";

private:
    bool open(QString* error);
    void close();

    QFile m_file;
    int m_dpi;
    int m_copies;
    _cups_raster_s* m_raster = nullptr;
};
