#include "report/render/PageGeometry.h"

#include <QPageSize>
#include <QtMath>

QPageLayout PageGeometry::layoutFor(const QSizeF& paperMm)
{
    // The paper as it comes out of the printer, wider than high for most labels: a
    // landscape flag would make the printer system turn the page.
    const QPageSize size(paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QSize PageGeometry::pixelSize(const QSizeF& paperMm, double dpi)
{
    return QSize(qMax(1, qRound(paperMm.width() / 25.4 * dpi)),
                 qMax(1, qRound(paperMm.height() / 25.4 * dpi)));
}
