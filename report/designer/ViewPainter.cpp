#include "report/designer/ViewPainter.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxBarCodeView.h"
#include "report/core/TfrxBarcode2DView.h"
#include "report/core/TfrxLineView.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxShapeView.h"
#include "report/render/FrxQt.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {
QPen linePen(const TfrxView& view)
{
    const Frx::Frame f = view.frame();
    QColor c = f.color.isValid() ? f.color : QColor(Qt::black);
    return QPen(c, qMax(0.5, f.width), FrxQt::penStyle(f.style));
}
} // namespace

void ViewPainter::paint(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    switch (view.kind()) {
    case Frx::Kind::Band:
        paintBand(painter, view, box);
        return;
    case Frx::Kind::Memo:
        paintMemo(painter, view, box);
        break;
    case Frx::Kind::BarCode:
        paintBarcode(painter, view, box);
        break;
    case Frx::Kind::Barcode2D:
        paintBarcode2D(painter, view, box);
        break;
    case Frx::Kind::Picture:
        paintPicture(painter, view, box);
        break;
    case Frx::Kind::Line:
        paintLine(painter, view, box);
        return;
    case Frx::Kind::Shape:
        paintShape(painter, view, box);
        return;
    default:
        // Kinds the designer cannot draw still show where they are.
        painter.setPen(QPen(Qt::gray, 0, Qt::DotLine));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, view.className());
        return;
    }
    paintFrame(painter, view, box);
}

void ViewPainter::paintBand(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    const auto& band = static_cast<const TfrxBand&>(view);
    painter.fillRect(box, band.isDataBand() ? QColor(235, 242, 255) : QColor(245, 245, 245));
    painter.setPen(QPen(QColor(160, 160, 160), 0));
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    QString caption = band.name();
    if (!band.dataSetName().isEmpty())
        caption += QStringLiteral(": ") + band.dataSetName();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(QColor(120, 120, 120));
    painter.drawText(box.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignTop, caption);
}

void ViewPainter::paintMemo(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    const auto& memo = static_cast<const TfrxMemoView&>(view);
    const Frx::Fill fill = memo.fill();
    if (fill.backColor.isValid())
        painter.fillRect(box, fill.backColor);
    const Frx::Font f = memo.font();
    painter.setFont(FrxQt::font(f));
    painter.setPen(f.color.isValid() ? f.color : QColor(Qt::black));
    int flags = 0;
    switch (memo.hAlign()) {
    case Frx::HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case Frx::HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case Frx::HAlign::Block:
        flags |= Qt::AlignJustify;
        break;
    default:
        flags |= Qt::AlignLeft;
    }
    switch (memo.vAlign()) {
    case Frx::VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    case Frx::VAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    default:
        flags |= Qt::AlignTop;
    }
    if (memo.wordWrap())
        flags |= Qt::TextWordWrap;
    painter.save();
    painter.setClipRect(box);
    painter.drawText(box.adjusted(memo.gapX(), memo.gapY(), -memo.gapX(), -memo.gapY()), flags,
                     memo.memoText());
    painter.restore();
    if (memo.frame().sides == 0) {
        // Frameless texts still show their box while designing.
        painter.setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
        painter.drawRect(box);
    }
}

void ViewPainter::paintBarcode(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    const auto& bc = static_cast<const TfrxBarCodeView&>(view);
    const double textHeight = bc.showText() ? qMin(12.0, box.height() / 3) : 0;
    const QRectF bars = box.adjusted(0, 0, 0, -textHeight);
    // A fixed pseudo pattern: the real symbol depends on data only known when printing.
    static const int widths[] = {1, 1, 2, 1, 3, 1, 1, 2, 2, 1, 1, 3, 2, 1};
    double x = bars.left();
    for (int i = 0; x < bars.right(); ++i) {
        const int w = widths[i % int(std::size(widths))];
        if (i % 2 == 0)
            painter.fillRect(
                QRectF(x, bars.top(), qMin(double(w), bars.right() - x), bars.height()),
                bc.barColor());
        x += w;
    }
    if (textHeight > 0) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(qMax(1, int(textHeight) - 1));
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QString text = bc.expression().isEmpty() ? bc.barText() : bc.expression();
        painter.drawText(QRectF(box.left(), bars.bottom(), box.width(), textHeight),
                         Qt::AlignCenter, text);
    }
}

void ViewPainter::paintBarcode2D(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    Q_UNUSED(view);
    const double cell = qMax(2.0, qMin(box.width(), box.height()) / 12);
    for (int row = 0; row * cell < box.height(); ++row) {
        for (int col = 0; col * cell < box.width(); ++col) {
            if ((row * 7 + col * 3 + row * col) % 3 == 0)
                painter.fillRect(QRectF(box.left() + col * cell, box.top() + row * cell, cell, cell)
                                     .intersected(box),
                                 Qt::black);
        }
    }
}

void ViewPainter::paintPicture(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    const auto& pic = static_cast<const TfrxPictureView&>(view);
    const QImage image = QImage::fromData(pic.imageData());
    if (image.isNull()) {
        painter.setPen(QPen(Qt::gray, 0));
        painter.drawRect(box);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        return;
    }
    QSizeF size = image.size();
    size.scale(box.size(), pic.keepAspectRatio() ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
    painter.drawImage(QRectF(box.topLeft(), size), image);
}

void ViewPainter::paintLine(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    painter.setPen(linePen(view));
    painter.drawLine(box.topLeft(), box.bottomRight());
}

void ViewPainter::paintShape(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    const auto& shape = static_cast<const TfrxShapeView&>(view);
    const Frx::Fill fill = shape.fill();
    painter.setBrush(fill.backColor.isValid() ? QBrush(fill.backColor) : QBrush(Qt::NoBrush));
    painter.setPen(linePen(view));
    switch (shape.shapeKind()) {
    case Frx::ShapeKind::RoundRectangle:
        painter.drawRoundedRect(box, 8, 8);
        break;
    case Frx::ShapeKind::Ellipse:
        painter.drawEllipse(box);
        break;
    case Frx::ShapeKind::Triangle:
        painter.drawPolygon(
            QPolygonF{QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()});
        break;
    case Frx::ShapeKind::Diamond:
        painter.drawPolygon(QPolygonF{
            QPointF(box.center().x(), box.top()), QPointF(box.right(), box.center().y()),
            QPointF(box.center().x(), box.bottom()), QPointF(box.left(), box.center().y())});
        break;
    case Frx::ShapeKind::Diagonal1:
        painter.drawLine(box.bottomLeft(), box.topRight());
        break;
    case Frx::ShapeKind::Diagonal2:
        painter.drawLine(box.topLeft(), box.bottomRight());
        break;
    default:
        painter.drawRect(box);
    }
}

void ViewPainter::paintFrame(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    const Frx::Frame f = view.frame();
    if (f.sides == 0)
        return;
    const auto side = [&](Frx::FrameSide s, const Frx::FrameLine& l, QPointF a, QPointF b) {
        if (!f.has(s))
            return;
        painter.setPen(QPen(l.color.isValid() ? l.color : QColor(Qt::black), qMax(0.5, l.width),
                            FrxQt::penStyle(l.style)));
        painter.drawLine(a, b);
    };
    side(Frx::FrameLeft, f.left, box.topLeft(), box.bottomLeft());
    side(Frx::FrameRight, f.right, box.topRight(), box.bottomRight());
    side(Frx::FrameTop, f.top, box.topLeft(), box.topRight());
    side(Frx::FrameBottom, f.bottom, box.bottomLeft(), box.bottomRight());
}
