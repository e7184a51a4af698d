#pragma once

#include <QRectF>

class QPainter;
class TfrxView;

// Draws a report object as the designer shows it: texts and expressions unevaluated,
// barcodes and pictures as recognisable stand-ins, bands as captioned strips.
class ViewPainter
{
public:
    static void paint(QPainter& painter, const TfrxView& view, const QRectF& box);

private:
    static void paintBand(QPainter& painter, const TfrxView& view, const QRectF& box);
    static void paintMemo(QPainter& painter, const TfrxView& view, const QRectF& box);
    static void paintBarcode(QPainter& painter, const TfrxView& view, const QRectF& box);
    static void paintBarcode2D(QPainter& painter, const TfrxView& view, const QRectF& box);
    static void paintPicture(QPainter& painter, const TfrxView& view, const QRectF& box);
    static void paintLine(QPainter& painter, const TfrxView& view, const QRectF& box);
    static void paintShape(QPainter& painter, const TfrxView& view, const QRectF& box);
    static void paintFrame(QPainter& painter, const TfrxView& view, const QRectF& box);
};
