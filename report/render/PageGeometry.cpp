#include "report/render/PageGeometry.h"

#include <QPageSize>
#include <QtMath>

QPageLayout PageGeometry::layoutFor(const QSizeF& paperMm)
{
    const bool landscape = paperMm.width() > paperMm.height();
    const QSizeF portrait = landscape ? paperMm.transposed() : paperMm;
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QSize PageGeometry::pixelSize(const QSizeF& paperMm, double dpi)
{
    return QSize(qMax(1, qRound(paperMm.width() / 25.4 * dpi)),
                 qMax(1, qRound(paperMm.height() / 25.4 * dpi)));
}
