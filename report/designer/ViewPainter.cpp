#include "report/designer/ViewPainter.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxView.h"
#include "report/render/ObjectPreparer.h"
#include "report/render/PagePainter.h"
#include "report/script/IScriptContext.h"
#include "report/script/ScriptEngine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

// The designer reads no data: every field and variable is unknown.
class NoData : public IScriptContext
{
public:
    bool fieldValue(const QString&, const QString&, ScriptValue*) override { return false; }
    bool variableExpression(const QString&, QString*) override { return false; }
    bool systemVariable(const QString&, ScriptValue*) override { return false; }
};

QFont captionFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    return font;
}

} // namespace

bool ViewPainter::prepare(const TfrxView& view, const QSizeF& size, PreparedObject* out,
                          QString* error)
{
    // The design view evaluates nothing; the engine is only there to satisfy the preparer.
    static ScriptEngine engine;
    static NoData noData;
    std::unique_ptr<TfrxComponent> copy = view.clone();
    auto* sized = static_cast<TfrxView*>(copy.get());
    sized->setRect(QRectF(QPointF(0, 0), size));
    ObjectPreparer preparer(engine, noData);
    preparer.setDesignView(true);
    std::vector<PreparedObject> objects;
    QString reason;
    if (!preparer.prepare(*sized, QPointF(0, 0), &objects, &reason) || objects.empty()) {
        if (error) {
            if (reason.isEmpty() && !preparer.warnings().isEmpty())
                reason = preparer.warnings().first();
            *error = reason;
        }
        return false;
    }
    *out = std::move(objects.front());
    return true;
}

void ViewPainter::paintObject(QPainter& painter, const TfrxView& view, const PreparedObject& object)
{
    if (object.kind == PreparedObject::Kind::Picture && object.picture.image.isNull()) {
        // No picture yet (or one only known when printing): the box with a cross.
        painter.save();
        painter.setPen(QPen(Qt::gray, 0));
        painter.setBrush(Qt::NoBrush);
        const QRectF box = object.rect;
        painter.drawRect(box);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        painter.restore();
    }
    PagePainter::paintObject(painter, object);
    if (object.kind == PreparedObject::Kind::Memo && view.frame().sides == 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(object.rect);
        painter.restore();
    }
}

void ViewPainter::paintPlaceholder(QPainter& painter, const TfrxView& view, const QRectF& box,
                                   const QString& reason)
{
    painter.save();
    painter.setPen(QPen(Qt::gray, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.setFont(captionFont());
    painter.setClipRect(box);
    const QString text =
        reason.isEmpty() ? view.className() : view.name() + QLatin1Char('\n') + reason;
    painter.drawText(box.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

void ViewPainter::paintBand(QPainter& painter, const TfrxView& view, const QRectF& box)
{
    const auto& band = static_cast<const TfrxBand&>(view);
    painter.fillRect(box, band.isDataBand() ? QColor(235, 242, 255) : QColor(245, 245, 245));
    painter.setPen(QPen(QColor(160, 160, 160), 0));
    painter.drawLine(box.bottomLeft(), box.bottomRight());
}

QString ViewPainter::bandCaption(const TfrxView& view)
{
    const auto& band = static_cast<const TfrxBand&>(view);
    QString caption = band.name();
    if (!band.dataSetName().isEmpty())
        caption += QStringLiteral(": ") + band.dataSetName();
    return caption;
}

void ViewPainter::paintBandCaption(QPainter& painter, const TfrxView& view, const QRectF& caption)
{
    const auto& band = static_cast<const TfrxBand&>(view);
    painter.fillRect(caption, band.isDataBand() ? QColor(215, 228, 250) : QColor(230, 230, 230));
    const QFont font = captionFont();
    painter.setFont(font);
    painter.setPen(QColor(70, 70, 70));
    const QRectF text = caption.adjusted(3, 0, -3, 0);
    const QString elided =
        QFontMetricsF(font).elidedText(bandCaption(view), Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignRight | Qt::AlignTop, elided);
}
