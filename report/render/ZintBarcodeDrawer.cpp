#include "report/render/ZintBarcodeDrawer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <zint.h>

#include <cstring>

namespace {

bool moduleIsSet(const zint_symbol* symbol, int row, int column)
{
    return (symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

bool allDigits(const QString& text)
{
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return !text.isEmpty();
}

int aztecLevel(int percent)
{
    // Aztec takes one of four error-correction levels; formats store a minimum percent.
    if (percent <= 10)
        return 1;
    if (percent <= 23)
        return 2;
    if (percent <= 36)
        return 3;
    return 4;
}

} // namespace

void ZintBarcodeDrawer::SymbolDeleter::operator()(zint_symbol* symbol) const
{
    ZBarcode_Delete(symbol);
}

ZintBarcodeDrawer::ZintBarcodeDrawer() = default;
ZintBarcodeDrawer::~ZintBarcodeDrawer() = default;

QString ZintBarcodeDrawer::prepareData(const BarcodeTypes::Info& info, zint_symbol* symbol) const
{
    QString data = m_request.data;
    switch (info.check) {
    case BarcodeTypes::Check::EanUpc:
        // A full-length number carries its check digit; CalcCheckSum recomputes it.
        data = data.trimmed();
        if (m_request.calcCheckSum && data.size() == info.dataDigits + 1 && allDigits(data))
            data.chop(1);
        break;
    case BarcodeTypes::Check::Optional:
        if (m_request.calcCheckSum)
            symbol->option_2 = 1;
        break;
    case BarcodeTypes::Check::Intrinsic:
        break;
    }
    if (info.symbology == BARCODE_CODABAR) {
        static const QString startStop = QStringLiteral("ABCDabcd");
        if (data.isEmpty() || !startStop.contains(data.front()))
            data = "A" + data + "B";
    }
    if (info.symbology == BARCODE_GS1_128) {
        // GS1 data names its application identifiers; plain data becomes Code 128.
        if (data.startsWith('('))
            symbol->input_mode = GS1_MODE | GS1PARENS_MODE;
        else if (data.startsWith('['))
            symbol->input_mode = GS1_MODE;
        else
            symbol->symbology = BARCODE_CODE128;
    }
    return data;
}

bool ZintBarcodeDrawer::encode(const BarcodeRequest& request, QString* error)
{
    m_request = request;
    m_rows.clear();
    m_rowHeights.clear();
    m_hexagons.clear();
    m_circles.clear();
    m_columns = 0;
    m_text.clear();

    BarcodeTypes::Info info;
    if (!BarcodeTypes::lookup(request.barType, &info)) {
        if (error)
            *error = QStringLiteral("unknown barcode type \"%1\"").arg(request.barType);
        return false;
    }
    if (request.data.isEmpty()) {
        if (error)
            *error = QStringLiteral("no data for barcode type %1").arg(info.name);
        return false;
    }

    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol) {
        if (error)
            *error = QStringLiteral("out of memory creating a barcode");
        return false;
    }
    symbol->symbology = info.symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = request.showText ? 1 : 0;
    const QString data = prepareData(info, symbol.get());

    switch (info.symbology) {
    case BARCODE_QRCODE:
    case BARCODE_MICROQR:
        // Byte mode with UTF-8 text is what phone and counter scanners read back as text.
        symbol->input_mode = DATA_MODE;
        if (request.errorLevel >= 0 && request.errorLevel <= 3)
            symbol->option_1 = request.errorLevel + 1;
        break;
    case BARCODE_DATAMATRIX:
        symbol->input_mode = DATA_MODE;
        break;
    case BARCODE_PDF417:
        symbol->input_mode = DATA_MODE;
        if (request.errorLevel >= 0 && request.errorLevel <= 8)
            symbol->option_1 = request.errorLevel;
        break;
    case BARCODE_AZTEC:
        symbol->input_mode = DATA_MODE;
        if (request.errorLevel > 0)
            symbol->option_1 = aztecLevel(request.errorLevel);
        break;
    default:
        break;
    }

    const QByteArray bytes = data.toUtf8();
    const int result = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    if (result >= ZINT_ERROR) {
        if (error) {
            *error = QStringLiteral("barcode %1 cannot encode \"%2\": %3")
                         .arg(info.name, m_request.data, QString::fromUtf8(symbol->errtxt));
        }
        return false;
    }

    m_columns = symbol->width;
    m_linear = !info.twoD && symbol->rows == 1;
    m_text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    if (m_text.isEmpty() && m_linear)
        m_text = data;

    if (info.symbology == BARCODE_MAXICODE) {
        if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
            if (error)
                *error = QStringLiteral("barcode %1: %2")
                             .arg(info.name, QString::fromUtf8(symbol->errtxt));
            return false;
        }
        m_vectorSize = QSizeF(symbol->vector->width, symbol->vector->height);
        for (auto* h = symbol->vector->hexagons; h; h = h->next)
            m_hexagons.push_back({h->x, h->y, h->diameter});
        for (auto* o = symbol->vector->circles; o; o = o->next)
            m_circles.push_back({o->x, o->y, o->diameter, o->width, o->colour != 0});
        m_linear = false;
        return true;
    }

    for (int r = 0; r < symbol->rows; ++r) {
        std::vector<bool> row(static_cast<size_t>(m_columns));
        for (int c = 0; c < m_columns; ++c)
            row[size_t(c)] = moduleIsSet(symbol.get(), r, c);
        m_rows.push_back(std::move(row));
        const double h = symbol->row_height[r];
        m_rowHeights.push_back(h > 0 ? h : 1.0);
    }
    return true;
}

double ZintBarcodeDrawer::textHeight() const
{
    if (!m_linear || !m_request.showText || m_text.isEmpty())
        return 0;
    return QFontMetricsF(m_request.font).height();
}

QSizeF ZintBarcodeDrawer::naturalSize() const
{
    if (m_columns == 0 && m_hexagons.empty())
        return {};
    if (!m_hexagons.empty()) {
        const double unit = m_request.moduleSize / 2.0; // vector units are half modules
        return {m_vectorSize.width() * unit, m_vectorSize.height() * unit};
    }
    if (m_linear)
        return {m_columns * m_request.zoom, 0};
    double rows = 0;
    for (double h : m_rowHeights)
        rows += h;
    const double quiet = 2.0 * m_request.quietZone;
    return {(m_columns + quiet) * m_request.moduleSize, (rows + quiet) * m_request.moduleSize};
}

void ZintBarcodeDrawer::draw(QPainter& painter, const QRectF& box, int rotation) const
{
    if (m_columns == 0 && m_hexagons.empty())
        return;
    const int quarter = ((rotation % 360) + 360) % 360 / 90;
    painter.save();
    painter.translate(box.center());
    // Quarter turns counter-clockwise, as memo texts turn.
    painter.rotate(-quarter * 90.0);
    const bool sideways = quarter % 2 == 1;
    const double w = sideways ? box.height() : box.width();
    const double h = sideways ? box.width() : box.height();
    drawUpright(painter, QRectF(-w / 2, -h / 2, w, h));
    painter.restore();
}

void ZintBarcodeDrawer::drawUpright(QPainter& painter, const QRectF& rect) const
{
    if (!m_hexagons.empty())
        drawHexagons(painter, rect);
    else if (m_linear)
        drawLinear(painter, rect);
    else
        drawMatrix(painter, rect);
}

void ZintBarcodeDrawer::drawLinear(QPainter& painter, const QRectF& rect) const
{
    const double width = m_request.autoSize ? m_columns * m_request.zoom : rect.width();
    const double module = width / m_columns;
    const double text = textHeight();
    const double barHeight = qMax(0.0, rect.height() - text);
    fillRow(painter, m_rows.front(), rect.left(), rect.top(), module, barHeight);
    if (text > 0) {
        painter.setFont(m_request.font);
        painter.setPen(m_request.color);
        painter.drawText(QRectF(rect.left(), rect.top() + barHeight, width, text),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, m_text);
    }
}

// One rectangle per run of dark modules: fewer, larger shapes than one per module.
void ZintBarcodeDrawer::fillRow(QPainter& painter, const std::vector<bool>& row, double left,
                                double top, double module, double height) const
{
    for (int c = 0; c < m_columns;) {
        if (!row[size_t(c)]) {
            ++c;
            continue;
        }
        int end = c;
        while (end < m_columns && row[size_t(end)])
            ++end;
        painter.fillRect(QRectF(left + c * module, top, (end - c) * module, height),
                         m_request.color);
        c = end;
    }
}

void ZintBarcodeDrawer::drawMatrix(QPainter& painter, const QRectF& rect) const
{
    double totalRows = 0;
    for (double h : m_rowHeights)
        totalRows += h;
    const double quiet = m_request.quietZone;
    double module = m_request.moduleSize;
    if (!m_request.autoSize) {
        module =
            qMin(rect.width() / (m_columns + 2 * quiet), rect.height() / (totalRows + 2 * quiet));
    }
    const double left = rect.left() + quiet * module;
    double top = rect.top() + quiet * module;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const double rowHeight = m_rowHeights[r] * module;
        fillRow(painter, m_rows[r], left, top, module, rowHeight);
        top += rowHeight;
    }
}

void ZintBarcodeDrawer::drawHexagons(QPainter& painter, const QRectF& rect) const
{
    double unit = m_request.moduleSize / 2.0;
    if (!m_request.autoSize)
        unit = qMin(rect.width() / m_vectorSize.width(), rect.height() / m_vectorSize.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_request.color);
    for (const Hexagon& hex : m_hexagons) {
        const QPointF centre(rect.left() + hex.x * unit, rect.top() + hex.y * unit);
        const double radius = hex.diameter * unit / 2.0;
        QPolygonF polygon;
        for (int i = 0; i < 6; ++i) {
            const double angle = qDegreesToRadians(60.0 * i + 30.0);
            polygon << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
        }
        painter.drawPolygon(polygon);
    }
    for (const Circle& circle : m_circles) {
        const QColor colour = circle.background ? QColor(Qt::white) : m_request.color;
        const QPointF centre(rect.left() + circle.x * unit, rect.top() + circle.y * unit);
        const double radius = circle.diameter * unit / 2.0;
        if (circle.width > 0) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, circle.width * unit));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
        }
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}
