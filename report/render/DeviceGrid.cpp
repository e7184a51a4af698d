#include "report/render/DeviceGrid.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QVariant>
#include <QtMath>

double DeviceGrid::dotSize(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return 0;
    switch (device->devType()) {
    case QInternal::Image:
    case QInternal::Pixmap:
    case QInternal::Printer: // one device unit is one printer dot at its resolution
        break;
    default:
        // A PDF that goes to a printer is written at the printer's resolution.
        if (const auto* pdf = dynamic_cast<const QPdfWriter*>(device);
            pdf && pdf->property(PrinterDotsProperty).toBool())
            break;
        return 0;
    }
    const QTransform t = painter.deviceTransform();
    const double scale = qSqrt(t.m11() * t.m11() + t.m12() * t.m12());
    return scale > 0 ? 1.0 / scale : 0;
}

double DeviceGrid::snap(double width, double dot)
{
    if (dot <= 0)
        return width;
    return qMax(1.0, double(qRound(width / dot))) * dot;
}

double DeviceGrid::snapModule(double module, double dot, double count)
{
    if (dot <= 0 || module <= 0)
        return module;
    double dots = qRound(module / dot);
    if ((dots * dot - module) * count > module)
        dots = qFloor(module / dot);
    return qMax(1.0, dots) * dot;
}
