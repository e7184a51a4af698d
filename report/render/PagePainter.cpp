#include "report/render/PagePainter.h"

#include "report/render/PictureDecoder.h"
#include "report/render/TextPainter.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPen framePen(const PreparedObject::Frame& frame)
{
    QPen pen(frame.color, frame.width, frame.style, Qt::FlatCap, Qt::MiterJoin);
    return pen;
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
        if (object.fill.isValid())
            painter.fillRect(object.rect, object.fill);
        TextPainter::paint(painter, object.memo, object.rect);
        paintFrame(painter, object);
        break;
    case PreparedObject::Kind::Barcode:
        if (object.fill.isValid())
            painter.fillRect(object.rect, object.fill);
        if (object.barcode)
            object.barcode->draw(painter, object.rect, object.barcodeRotation);
        paintFrame(painter, object);
        break;
    case PreparedObject::Kind::Picture:
        if (object.fill.isValid())
            painter.fillRect(object.rect, object.fill);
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
    if (frame.sides == 0 || frame.width <= 0)
        return;
    const QRectF r = object.rect;
    auto drawSide = [&](QLineF line, QPointF inward) {
        if (frame.doubleLine) {
            QPen pen = framePen(frame);
            pen.setWidthF(frame.width);
            painter.setPen(pen);
            painter.drawLine(line);
            painter.drawLine(line.translated(inward * (frame.width * 2)));
        } else {
            painter.setPen(framePen(frame));
            painter.drawLine(line);
        }
    };
    // Sides overlap at the corners by half a pen width so corners are closed.
    const double half = frame.width / 2;
    if (frame.sides & 1)
        drawSide(QLineF(r.left(), r.top() - half, r.left(), r.bottom() + half), {1, 0});
    if (frame.sides & 2)
        drawSide(QLineF(r.right(), r.top() - half, r.right(), r.bottom() + half), {-1, 0});
    if (frame.sides & 4)
        drawSide(QLineF(r.left() - half, r.top(), r.right() + half, r.top()), {0, 1});
    if (frame.sides & 8)
        drawSide(QLineF(r.left() - half, r.bottom(), r.right() + half, r.bottom()), {0, -1});
}

void PagePainter::paintLine(QPainter& painter, const PreparedObject& object)
{
    if (object.frame.width <= 0)
        return;
    painter.setPen(framePen(object.frame));
    painter.drawLine(object.line);
}

void PagePainter::paintShape(QPainter& painter, const PreparedObject& object)
{
    const QRectF r = object.rect;
    if (object.frame.width > 0)
        painter.setPen(framePen(object.frame));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(object.fill.isValid() ? QBrush(object.fill) : QBrush(Qt::NoBrush));
    switch (object.shape) {
    case PreparedObject::ShapeKind::Rectangle:
        painter.drawRect(r);
        break;
    case PreparedObject::ShapeKind::RoundRectangle: {
        const double radius = object.curve > 0 ? object.curve * 2 : qMin(r.width(), r.height()) / 4;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(r, radius, radius);
        break;
    }
    case PreparedObject::ShapeKind::Ellipse:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(r);
        break;
    case PreparedObject::ShapeKind::Triangle:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPolygon(QPolygonF{{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()});
        break;
    case PreparedObject::ShapeKind::Diamond:
        painter.setRenderHint(QPainter::Antialiasing);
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
