#include "report/render/ObjectPreparer.h"

#include "report/core/TfrxBarCodeView.h"
#include "report/core/TfrxBarcode2DView.h"
#include "report/core/TfrxLineView.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxShapeView.h"
#include "report/render/BarcodeTypes.h"
#include "report/render/FrxQt.h"
#include "report/render/PictureCache.h"
#include "report/render/PictureDecoder.h"
#include "report/render/TextPainter.h"
#include "report/render/ZintBarcodeDrawer.h"
#include "report/script/ScriptEngine.h"
#include "report/script/TextBound.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>

namespace {

// The largest whole pixel size, from the minimum up to the designed one, at which the text
// fits its box; the minimum when none does. A halving search: a few layouts whatever size
// the file asks for.
void shrinkToFit(PreparedObject::Memo* m, const QRectF& box, double minimumPt)
{
    const int designed = m->font.pixelSize();
    if (designed <= 1 || m->text.isEmpty())
        return;
    const bool sideways = ((m->rotation % 360) + 360) % 360 / 90 % 2 == 1;
    const double width = sideways ? box.height() : box.width();
    const double height = sideways ? box.width() : box.height();
    const auto fits = [&](int pixels) {
        m->font.setPixelSize(pixels);
        if (!m->wordWrap && TextPainter::naturalWidth(*m) > width + 0.01)
            return false;
        return TextPainter::neededHeight(*m, width) <= height + 0.01;
    };
    if (fits(designed))
        return;
    const int minimum = qBound(1, qRound(qBound(0.0, minimumPt, 1e4) * 96 / 72), designed);
    int best = minimum;
    int low = minimum;
    int high = designed - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (fits(middle)) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    m->font.setPixelSize(best);
}

PreparedObject::Line toLine(const QColor& color, double width, Frx::FrameStyle style)
{
    PreparedObject::Line line;
    line.color = color.isValid() ? color : QColor(Qt::black);
    line.width = width;
    line.style = FrxQt::penStyle(style);
    line.doubleLine = style == Frx::FrameStyle::Double;
    return line;
}

PreparedObject::Frame toFrame(const Frx::Frame& frame)
{
    PreparedObject::Frame out;
    out.sides = frame.sides;
    out.line = toLine(frame.color, frame.width, frame.style);
    out.left = toLine(frame.left.color, frame.left.width, frame.left.style);
    out.right = toLine(frame.right.color, frame.right.width, frame.right.style);
    out.top = toLine(frame.top.color, frame.top.width, frame.top.style);
    out.bottom = toLine(frame.bottom.color, frame.bottom.width, frame.bottom.style);
    if (frame.dropShadow) {
        out.shadowWidth = frame.shadowWidth;
        out.shadowColor = frame.shadowColor.isValid() ? frame.shadowColor : QColor(Qt::black);
    }
    return out;
}

Qt::BrushStyle hatch(Frx::BrushStyle style)
{
    switch (style) {
    case Frx::BrushStyle::Horizontal:
        return Qt::HorPattern;
    case Frx::BrushStyle::Vertical:
        return Qt::VerPattern;
    case Frx::BrushStyle::FDiagonal:
        return Qt::FDiagPattern;
    case Frx::BrushStyle::BDiagonal:
        return Qt::BDiagPattern;
    case Frx::BrushStyle::Cross:
        return Qt::CrossPattern;
    case Frx::BrushStyle::DiagCross:
        return Qt::DiagCrossPattern;
    case Frx::BrushStyle::Solid:
    case Frx::BrushStyle::Clear:
        break;
    }
    return Qt::NoBrush;
}

// Background colour and the pattern over it: hatching in the fore colour, or a gradient
// across the box (horizontal and vertical styles; the others fade from the centre).
void setFill(const Frx::Fill& fill, PreparedObject* object)
{
    const QRectF r = object->rect;
    switch (fill.type) {
    case Frx::FillType::Gradient: {
        if (fill.gradientStyle == 0 || fill.gradientStyle == 1) {
            QLinearGradient gradient(r.topLeft(),
                                     fill.gradientStyle == 0 ? r.topRight() : r.bottomLeft());
            gradient.setColorAt(0, fill.gradientStart);
            gradient.setColorAt(1, fill.gradientEnd);
            object->pattern = QBrush(gradient);
        } else {
            QRadialGradient gradient(r.center(), qMax(r.width(), r.height()) / 2);
            gradient.setColorAt(0, fill.gradientStart);
            gradient.setColorAt(1, fill.gradientEnd);
            object->pattern = QBrush(gradient);
        }
        return;
    }
    case Frx::FillType::Glass:
    case Frx::FillType::Brush:
        break;
    }
    if (fill.style == Frx::BrushStyle::Clear)
        return;
    object->fill = fill.backColor;
    const Qt::BrushStyle pattern = hatch(fill.style);
    if (pattern != Qt::NoBrush)
        object->pattern =
            QBrush(fill.foreColor.isValid() ? fill.foreColor : QColor(Qt::black), pattern);
}

} // namespace

ObjectPreparer::ObjectPreparer(ScriptEngine& engine, IScriptContext& context)
    : m_engine(engine), m_context(context)
{
}

void ObjectPreparer::warnOnce(const QString& className, const QString& name)
{
    if (m_warned.contains(className))
        return;
    m_warned.insert(className);
    m_warnings << QStringLiteral("%1“%2”保留在格式中，但不绘制").arg(className, name);
}

bool ObjectPreparer::prepare(const TfrxView& view, const QPointF& origin,
                             std::vector<PreparedObject>* out, QString* error)
{
    if (!m_designView && (!view.visible() || !view.printable()))
        return true;
    PreparedObject object;
    object.name = view.name();
    object.rect = view.rect().translated(origin);
    object.frame = toFrame(view.frame());
    setFill(view.fill(), &object);

    bool ok = true;
    switch (view.kind()) {
    case Frx::Kind::Memo:
        object.kind = PreparedObject::Kind::Memo;
        ok = prepareMemo(static_cast<const TfrxMemoView&>(view), &object, error);
        break;
    case Frx::Kind::BarCode:
        object.kind = PreparedObject::Kind::Barcode;
        ok = prepareBarcode(static_cast<const TfrxBarCodeView&>(view), &object, error);
        break;
    case Frx::Kind::Barcode2D:
        object.kind = PreparedObject::Kind::Barcode;
        ok = prepareBarcode2D(static_cast<const TfrxBarcode2DView&>(view), &object, error);
        break;
    case Frx::Kind::Picture:
        object.kind = PreparedObject::Kind::Picture;
        ok = preparePicture(static_cast<const TfrxPictureView&>(view), &object, error);
        break;
    case Frx::Kind::Line: {
        const auto& line = static_cast<const TfrxLineView&>(view);
        object.kind = PreparedObject::Kind::Line;
        object.line = line.line().translated(origin);
        object.frame.line.width = line.lineWidth();
        object.arrows.atStart = line.arrowStart();
        object.arrows.atEnd = line.arrowEnd();
        object.arrows.length = line.floatProp(QStringLiteral("ArrowLength"), 20);
        object.arrows.width = line.floatProp(QStringLiteral("ArrowWidth"), 5);
        object.arrows.solid = line.boolProp(QStringLiteral("ArrowSolid"), true);
        break;
    }
    case Frx::Kind::Shape: {
        const auto& shape = static_cast<const TfrxShapeView&>(view);
        object.kind = PreparedObject::Kind::Shape;
        object.shape = shape.shapeKind();
        object.curve = shape.curve();
        break;
    }
    default:
        if (view.className().compare(QLatin1String("TfrxZintBarcode"), Qt::CaseInsensitive) == 0) {
            object.kind = PreparedObject::Kind::Barcode;
            if (!prepareZintBarcode(view, &object, error))
                return false;
            if (object.barcode)
                break;
            return true;
        }
        warnOnce(view.className(), view.name());
        return true;
    }
    if (!ok)
        return false;
    if (object.kind == PreparedObject::Kind::Barcode && !object.barcode) {
        // Nothing to encode (an empty field): the label prints without this symbol.
        const QString warning = QStringLiteral("%1：条码没有数据，未绘制").arg(view.name());
        if (!m_warnings.contains(warning))
            m_warnings << warning;
        return true;
    }
    out->push_back(std::move(object));
    return true;
}

bool ObjectPreparer::boundValue(const TfrxView& view, QString* text, bool* bound, QString* error)
{
    *bound = false;
    const QString source = view.dataSetName();
    const QString field = view.dataField();
    if (source.isEmpty() || field.isEmpty())
        return true;
    ScriptValue value;
    if (!m_context.fieldValue(source, field, &value) &&
        !m_context.missingField(source, field, &value)) {
        if (error) {
            *error = QStringLiteral("%1：未知字段%2.\"%3\"").arg(view.name(), source, field);
        }
        return false;
    }
    *bound = true;
    *text = m_engine.valueToText(value);
    return true;
}

bool ObjectPreparer::memoText(const TfrxMemoView& memo, QString* text, QString* error)
{
    ScriptEngine::TextOptions options;
    const QPair<QString, QString> delimiters = memo.expressionDelimiters();
    options.delimiters = delimiters.first + QLatin1Char(',') + delimiters.second;
    options.displayFormat = memo.displayFormat();
    for (const DisplayFormat& format : memo.formats())
        options.formats << (format.isSet ? std::optional<DisplayFormat>(format) : std::nullopt);
    options.hideZeros = memo.hideZeros();
    options.where = memo.name();

    QString source = memo.memoText();
    if (!memo.dataSetName().isEmpty() && !memo.dataField().isEmpty()) {
        // A memo bound to a field shows that field, whatever its design-time text says.
        source = delimiters.first + memo.dataSetName() + ".\"" + memo.dataField() + "\"" +
                 delimiters.second;
    }
    if (!memo.allowExpressions() || m_designView) {
        *text = source;
        return true;
    }
    if (!m_engine.expandText(source, options, text)) {
        if (error)
            *error = m_engine.errors().isEmpty() ? memo.name() : m_engine.errors().last();
        return false;
    }
    return true;
}

bool ObjectPreparer::prepareMemo(const TfrxMemoView& memo, PreparedObject* object, QString* error)
{
    PreparedObject::Memo& m = object->memo;
    if (!memoText(memo, &m.text, error))
        return false;
    // The text layout must never be handed more than the text bound, whatever the format
    // holds.
    if (!TextBound::fits(m.text.size())) {
        if (error) {
            *error = QStringLiteral("%1：文本有%2个字符，超过%3个字符的上限")
                         .arg(memo.name())
                         .arg(m.text.size())
                         .arg(TextBound::MaxLength);
        }
        return false;
    }
    const Frx::Font font = memo.font();
    m.font = FrxQt::font(font);
    m.fontName = font.name;
    m.color = font.color.isValid() ? font.color : QColor(Qt::black);
    m.hAlign = memo.hAlign();
    m.vAlign = memo.vAlign();
    m.wordWrap = memo.wordWrap();
    m.html = memo.allowHTMLTags();
    m.gapX = memo.gapX();
    m.gapY = memo.gapY();
    m.lineSpacing = memo.lineSpacing();
    m.charSpacing = memo.charSpacing();
    m.rotation = memo.rotation();
    m.clipped = memo.clipped();
    // Shrunk the same way for the designer's text as for the printed one.
    if (memo.prop(QStringLiteral("AutoShrink")) == QLatin1String("FontSize") && !memo.autoWidth())
        shrinkToFit(&m, object->rect, memo.floatProp(QStringLiteral("AutoShrinkMinSize"), 0));
    if (m_designView)
        return true; // the designed box: the text is not the printed one
    if (memo.autoWidth() && m.rotation % 180 == 0) {
        // The box follows the text, so only the text's own line breaks start new lines;
        // the alignment says which edge stays put.
        m.wordWrap = false;
        const double width = TextPainter::naturalWidth(m);
        const double spare = object->rect.width() - width;
        if (m.hAlign == PreparedObject::HAlign::Right)
            object->rect.moveLeft(object->rect.left() + spare);
        else if (m.hAlign == PreparedObject::HAlign::Center)
            object->rect.moveLeft(object->rect.left() + spare / 2);
        object->rect.setWidth(width);
    }
    const QString stretch = memo.stretchMode();
    if (stretch != QLatin1String("smDontStretch") && m.rotation % 180 == 0) {
        const double needed = TextPainter::neededHeight(m, object->rect.width());
        const bool shrink = m_stretchedBand >= 0 && stretch == QLatin1String("smActualHeight");
        if (needed > object->rect.height() || shrink)
            object->rect.setHeight(needed);
    }
    if (m_stretchedBand >= 0 && stretch == QLatin1String("smMaxHeight"))
        object->rect.setHeight(qMax(object->rect.height(), m_stretchedBand - memo.top()));
    // A clipped box shows only part of a text longer than it: say so once per object, so
    // a cut line is never lost unnoticed.
    if (stretch == QLatin1String("smDontStretch") && m.clipped && m.rotation % 180 == 0 &&
        !m.text.isEmpty() && !m_clipWarned.contains(memo.name()) &&
        TextPainter::neededHeight(m, object->rect.width()) > object->rect.height() + 0.5) {
        m_clipWarned.insert(memo.name());
        m_warnings << QStringLiteral("%1：文字超出对象框，超出的行被裁掉").arg(memo.name());
    }
    return true;
}

bool ObjectPreparer::barcodeData(const TfrxView& view, const QString& expression,
                                 const QString& text, QString* data, QString* error)
{
    if (m_designView) {
        *data = text.isEmpty() ? expression : text;
        return true;
    }
    // A bound field first, then the expression (written without brackets), then the text.
    bool bound = false;
    if (!boundValue(view, data, &bound, error))
        return false;
    if (bound)
        return true;
    if (!expression.trimmed().isEmpty()) {
        ScriptValue value;
        QString reason;
        if (!m_engine.evaluate(expression, &value, &reason)) {
            if (error)
                *error = QStringLiteral("%1：%2").arg(view.name(), reason);
            return false;
        }
        *data = m_engine.valueToText(value);
        return true;
    }
    ScriptEngine::TextOptions options;
    options.where = view.name();
    if (!m_engine.expandText(text, options, data)) {
        if (error)
            *error = m_engine.errors().isEmpty() ? view.name() : m_engine.errors().last();
        return false;
    }
    return true;
}

// The symbol for request, or null with "<object>：<reason>" in error.
std::shared_ptr<ZintBarcodeDrawer>
ObjectPreparer::encodeOrFail(const TfrxView& view, const BarcodeRequest& request, QString* error)
{
    auto drawer = std::make_shared<ZintBarcodeDrawer>();
    QString reason;
    if (drawer->encode(request, &reason))
        return drawer;
    if (error)
        *error = QStringLiteral("%1：%2").arg(view.name(), reason);
    return nullptr;
}

bool ObjectPreparer::prepareBarcode(const TfrxBarCodeView& view, PreparedObject* object,
                                    QString* error)
{
    BarcodeRequest request;
    request.barType = view.barType();
    if (!barcodeData(view, view.expression(), view.barText(), &request.data, error))
        return false;
    if (request.data.isEmpty())
        return true;
    request.calcCheckSum = view.calcCheckSum();
    request.showText = view.showText();
    request.zoom = view.zoom() > 0 ? view.zoom() : 1;
    request.wideBarRatio = view.wideBarRatio();
    request.autoSize = view.autoSize();
    request.font = FrxQt::font(view.font());
    request.color = view.barColor().isValid() ? view.barColor() : QColor(Qt::black);

    auto drawer = encodeOrFail(view, request, error);
    if (!drawer)
        return false;
    const int rotation = view.rotation();
    if (request.autoSize) {
        // The width follows the symbol: modules times the zoom.
        const double width = drawer->naturalSize().width();
        QRectF& r = object->rect;
        if (rotation % 180 == 0) {
            // HAlign keeps the symbol's place in the designed box when its width changes.
            const double spare = r.width() - width;
            if (view.hAlign() == Frx::HAlign::Right)
                r.moveLeft(r.left() + spare);
            else if (view.hAlign() == Frx::HAlign::Center)
                r.moveLeft(r.left() + spare / 2);
            r.setWidth(width);
        } else {
            r.setHeight(width);
        }
    }
    object->barcode = std::move(drawer);
    object->barcodeRotation = rotation;
    return true;
}

bool ObjectPreparer::prepareBarcode2D(const TfrxBarcode2DView& view, PreparedObject* object,
                                      QString* error)
{
    BarcodeRequest request;
    request.barType = view.barType();
    if (!barcodeData(view, view.expression(), view.barText(), &request.data, error))
        return false;
    if (request.data.isEmpty())
        return true;
    request.showText = view.showText();
    request.moduleSize = qMax(1, view.pixelSize()) * (view.zoom() > 0 ? view.zoom() : 1);
    request.quietZone = view.quietZone();
    if (view.symbology() == TfrxBarcode2DView::Symbology::QR) {
        request.errorLevel = view.qrErrorLevel();
    } else {
        bool isNumber = false;
        const int level = view.errorLevel().toInt(&isNumber);
        request.errorLevel = isNumber ? level : -1;
    }
    request.font = FrxQt::font(view.font());
    auto drawer = encodeOrFail(view, request, error);
    if (!drawer)
        return false;
    object->barcode = std::move(drawer);
    object->barcodeRotation = view.rotation();
    return true;
}

// A symbol drawn by the encoder library itself, as objects built on it store it: the
// symbology's number or name and the data (set by the script or from an expression). What
// cannot be read is left out with a warning; the label still prints.
bool ObjectPreparer::prepareZintBarcode(const TfrxView& view, PreparedObject* object,
                                        QString* error)
{
    QString symbologyText;
    for (const char* name : {"Symbology", "SymbolType", "BarcodeType", "BarType", "Symbol"}) {
        symbologyText = view.prop(QLatin1String(name));
        if (!symbologyText.isEmpty())
            break;
    }
    BarcodeRequest request;
    request.symbology = BarcodeTypes::encoderSymbology(symbologyText);
    if (request.symbology == 0) {
        m_warnings << QStringLiteral("%1“%2”：未知的条码类型“%3”，未绘制")
                          .arg(view.className(), view.name(), symbologyText);
        return true;
    }
    QString expression = view.prop(QStringLiteral("Expression"));
    QString text = view.prop(QStringLiteral("Data"));
    if (text.isEmpty())
        text = view.prop(QStringLiteral("Text"));
    if (!barcodeData(view, expression, text, &request.data, error))
        return false;
    if (request.data.isEmpty()) {
        m_warnings << QStringLiteral("%1“%2”没有数据，未绘制").arg(view.className(), view.name());
        return true;
    }
    request.showText = view.boolProp(QStringLiteral("ShowText"), true);
    request.autoSize = false; // no size of its own we can read: the symbol fills its box
    request.font = FrxQt::font(view.font());
    auto drawer = std::make_shared<ZintBarcodeDrawer>();
    QString reason;
    if (!drawer->encode(request, &reason)) {
        m_warnings
            << QStringLiteral("%1“%2”：%3，未绘制").arg(view.className(), view.name(), reason);
        return true;
    }
    object->barcode = std::move(drawer);
    object->barcodeRotation = view.intProp(QStringLiteral("Rotation"));
    return true;
}

bool ObjectPreparer::preparePicture(const TfrxPictureView& view, PreparedObject* object,
                                    QString* error)
{
    PreparedObject::Picture& picture = object->picture;
    picture.stretched = view.stretched();
    picture.keepAspectRatio = view.keepAspectRatio();
    picture.center = view.center();
    // A quarter turn counter-clockwise per 90 degrees; other angles are not stored.
    const int rotation = view.intProp(QStringLiteral("Rotation"), 0);
    picture.rotation = rotation == 90 || rotation == 180 || rotation == 270 ? rotation : 0;

    QByteArray bytes = view.imageData();
    if (!m_designView && !view.dataSetName().isEmpty() && !view.dataField().isEmpty()) {
        ScriptValue value;
        if (!m_context.fieldValue(view.dataSetName(), view.dataField(), &value) &&
            !m_context.missingField(view.dataSetName(), view.dataField(), &value)) {
            if (error) {
                *error = QStringLiteral("%1：未知字段%2.\"%3\"")
                             .arg(view.name(), view.dataSetName(), view.dataField());
            }
            return false;
        }
        const QVariant data = value.toVariant();
        // Data blocks carry pictures as Base64 text; tables may hold the bytes themselves.
        bytes = data.typeId() == QMetaType::QByteArray
                    ? data.toByteArray()
                    : QByteArray::fromBase64(value.toString().toLatin1());
    }
    if (bytes.isEmpty())
        return true;
    QString reason;
    // The picture is turned once here: placing and drawing it work on the turned image,
    // the same for the designer and every output.
    const auto turn = [&picture] {
        if (picture.rotation && !picture.image.isNull())
            picture.image = picture.image.transformed(QTransform().rotate(-picture.rotation));
    };
    if (!m_pictures || m_designView) {
        // Bytes that hold no picture leave the object empty, as an unloadable picture does.
        PictureDecoder::decode(bytes, &picture.image, &reason);
        turn();
        return true;
    }
    const QRectF box = object->rect;
    if (box.isEmpty())
        return true; // nothing of it would show
    QSize fitInto;
    if (picture.stretched) {
        // Finer than the output's dots would not print.
        const double scale = m_pictureDpi / 96.0;
        fitInto = QSize(int(std::ceil(qMin(box.width() * scale, 1e5))),
                        int(std::ceil(qMin(box.height() * scale, 1e5))));
        if (picture.rotation % 180 != 0)
            fitInto.transpose(); // fitted before it is turned
    }
    picture.image = m_pictures->picture(bytes, fitInto, picture.keepAspectRatio);
    turn();
    return true;
}

double ObjectPreparer::stretchedHeight(const QList<TfrxView*>& views, double bandHeight,
                                       QString* error)
{
    const double before = m_stretchedBand;
    m_stretchedBand = 0; // memos measure as in a stretched band; none reaches a bottom yet
    double height = -1;
    for (const TfrxView* view : views) {
        if (!view->visible())
            continue;
        const auto* memo = dynamic_cast<const TfrxMemoView*>(view);
        if (!memo || memo->stretchMode() == QLatin1String("smDontStretch")) {
            height = qMax(height, view->top() + qMax(0.0, view->height()));
            continue;
        }
        PreparedObject object;
        object.rect = memo->rect();
        QString reason;
        if (!prepareMemo(*memo, &object, &reason)) {
            m_stretchedBand = before;
            if (error)
                *error = reason;
            return -1;
        }
        height = qMax(height, memo->top() + object.rect.height());
    }
    m_stretchedBand = before;
    return height < 0 ? bandHeight : height;
}
