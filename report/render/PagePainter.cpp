#include "report/render/PagePainter.h"

#include "report/render/DeviceGrid.h"
#include "report/render/PictureDecoder.h"
#include "report/render/TextPainter.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A pen thinner than one device dot is drawn one dot wide and without anti-aliasing: a
// thermal printer drops the grey a fraction of a dot would give.
QPen linePen(QPainter& painter, const PreparedObject::Line& line)
{
    double width = line.width;
    const double dot = DeviceGrid::dotSize(painter);
    if (dot > 0 && width < dot) {
        width = dot;
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    return QPen(line.color, width, line.style, Qt::FlatCap, Qt::MiterJoin);
}

void paintBackground(QPainter& painter, const PreparedObject& object)
{
    const PreparedObject::Frame& frame = object.frame;
    if (frame.shadowWidth > 0) {
        const QRectF r = object.rect;
        const double s = frame.shadowWidth;
        painter.fillRect(QRectF(r.right(), r.top() + s, s, r.height()), frame.shadowColor);
        painter.fillRect(QRectF(r.left() + s, r.bottom(), r.width(), s), frame.shadowColor);
    }
    if (object.fill.isValid())
        painter.fillRect(object.rect, object.fill);
    if (object.pattern.style() != Qt::NoBrush)
        painter.fillRect(object.rect, object.pattern);
}

} // namespace

void PagePainter::paintPage(QPainter& painter, const PreparedPage& page)
{
    for (const PreparedObject& object : page.objects)
        paintObject(painter, object);
}

void PagePainter::paintObject(QPainter& painter, const PreparedObject& object)
{
    painter.save();
    switch (object.kind) {
    case PreparedObject::Kind::Memo:
        paintBackground(painter, object);
        TextPainter::paint(painter, object.memo, object.rect);
        paintFrame(painter, object);
        break;
    case PreparedObject::Kind::Barcode:
        paintBackground(painter, object);
        if (object.barcode)
            object.barcode->draw(painter, object.rect, object.barcodeRotation);
        paintFrame(painter, object);
        break;
    case PreparedObject::Kind::Picture:
        paintBackground(painter, object);
        paintPicture(painter, object);
        paintFrame(painter, object);
        break;
    case PreparedObject::Kind::Line:
        paintLine(painter, object);
        break;
    case PreparedObject::Kind::Shape:
        paintShape(painter, object);
        break;
    }
    painter.restore();
}

void PagePainter::paintFrame(QPainter& painter, const PreparedObject& object)
{
    const PreparedObject::Frame& frame = object.frame;
    const QRectF r = object.rect;
    auto drawSide = [&](const PreparedObject::Line& line, QLineF edge, QPointF inward) {
        if (line.width <= 0)
            return;
        painter.setPen(linePen(painter, line));
        painter.drawLine(edge);
        if (line.doubleLine)
            painter.drawLine(edge.translated(inward * (line.width * 2)));
    };
    // Sides run on by half a pen width so corners are closed.
    auto half = [](const PreparedObject::Line& line) { return line.width / 2; };
    if (frame.sides & 1) {
        const double h = half(frame.left);
        drawSide(frame.left, QLineF(r.left(), r.top() - h, r.left(), r.bottom() + h), {1, 0});
    }
    if (frame.sides & 2) {
        const double h = half(frame.right);
        drawSide(frame.right, QLineF(r.right(), r.top() - h, r.right(), r.bottom() + h), {-1, 0});
    }
    if (frame.sides & 4) {
        const double h = half(frame.top);
        drawSide(frame.top, QLineF(r.left() - h, r.top(), r.right() + h, r.top()), {0, 1});
    }
    if (frame.sides & 8) {
        const double h = half(frame.bottom);
        drawSide(frame.bottom, QLineF(r.left() - h, r.bottom(), r.right() + h, r.bottom()),
                 {0, -1});
    }
}

void PagePainter::paintLine(QPainter& painter, const PreparedObject& object)
{
    if (object.frame.line.width <= 0)
        return;
    painter.setPen(linePen(painter, object.frame.line));
    painter.drawLine(object.line);
    const PreparedObject::Arrows& arrows = object.arrows;
    if (!arrows.atStart && !arrows.atEnd)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen = linePen(painter, object.frame.line);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(arrows.solid ? QBrush(object.frame.line.color) : QBrush(Qt::NoBrush));
    auto head = [&](QPointF tip, QPointF from) {
        QLineF back(tip, from);
        if (back.length() <= 0)
            return;
        back.setLength(qMin(arrows.length, back.length()));
        const QLineF normal = back.normalVector();
        const QPointF side = (normal.p2() - normal.p1()) / back.length() * arrows.width;
        painter.drawPolygon(QPolygonF{tip, back.p2() + side, back.p2() - side});
    };
    if (arrows.atStart)
        head(object.line.p1(), object.line.p2());
    if (arrows.atEnd)
        head(object.line.p2(), object.line.p1());
}

void PagePainter::paintShape(QPainter& painter, const PreparedObject& object)
{
    const QRectF r = object.rect;
    const double dot = DeviceGrid::dotSize(painter);
    const bool hairline = object.frame.line.width > 0 && object.frame.line.width < dot;
    const bool smooth = !hairline;
    if (object.frame.line.width > 0)
        painter.setPen(linePen(painter, object.frame.line));
    else
        painter.setPen(Qt::NoPen);
    if (object.pattern.style() != Qt::NoBrush)
        painter.setBrush(object.pattern);
    else
        painter.setBrush(object.fill.isValid() ? QBrush(object.fill) : QBrush(Qt::NoBrush));
    switch (object.shape) {
    case PreparedObject::ShapeKind::Rectangle:
        painter.drawRect(r);
        break;
    case PreparedObject::ShapeKind::RoundRectangle: {
        const double radius = object.curve > 0 ? object.curve * 2 : qMin(r.width(), r.height()) / 4;
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        painter.drawRoundedRect(r, radius, radius);
        break;
    }
    case PreparedObject::ShapeKind::Ellipse:
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        painter.drawEllipse(r);
        break;
    case PreparedObject::ShapeKind::Triangle:
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        painter.drawPolygon(QPolygonF{{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()});
        break;
    case PreparedObject::ShapeKind::Diamond:
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        painter.drawPolygon(QPolygonF{{r.center().x(), r.top()},
                                      {r.right(), r.center().y()},
                                      {r.center().x(), r.bottom()},
                                      {r.left(), r.center().y()}});
        break;
    case PreparedObject::ShapeKind::Diagonal1:
        painter.drawLine(r.bottomLeft(), r.topRight());
        break;
    case PreparedObject::ShapeKind::Diagonal2:
        painter.drawLine(r.topLeft(), r.bottomRight());
        break;
    }
}

void PagePainter::paintPicture(QPainter& painter, const PreparedObject& object)
{
    const PreparedObject::Picture& picture = object.picture;
    if (picture.image.isNull())
        return;
    const QRectF target =
        PictureDecoder::placement(QSizeF(picture.image.size()), object.rect, picture.stretched,
                                  picture.keepAspectRatio, picture.center);
    painter.setClipRect(object.rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture.image);
}
