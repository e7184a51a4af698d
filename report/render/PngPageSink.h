#pragma once

#include "report/render/PageSink.h"

#include <QStringList>

// Writes each page as a PNG picture at a given resolution. One page keeps the asked
// name; several pages become name-1.png, name-2.png, ... Pages wait under temporary
// names until finish() knows how many there are.
class PngPageSink : public PageSink
{
public:
    PngPageSink(const QString& path, double dpi);
    ~PngPageSink() override;

    bool addPage(const PreparedPage& page, QString* error) override;
    bool finish(QString* error) override;
    void abort() override;
    double resolution() const override { return m_dpi; }

    // Files finish() produced.
    QStringList files() const { return m_final; }
    // Name of page number (1-based) of count pages for the asked path.
    static QString pageFileName(const QString& path, int number, int count);

private:
    QString m_path;
    double m_dpi = 96;
    QStringList m_temporary;
    QStringList m_final;
};
