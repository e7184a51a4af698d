#pragma once

#include <QPageLayout>
#include <QSizeF>

// Page layouts for paper sizes in millimetres: exact sizes (no snapping to a near
// standard size), no margins, width and height as the label has them.
class PageGeometry
{
public:
    static QPageLayout layoutFor(const QSizeF& paperMm);
    // Pixels of a page at dpi.
    static QSize pixelSize(const QSizeF& paperMm, double dpi);

    static constexpr double ReportDpi = 96.0;
};
