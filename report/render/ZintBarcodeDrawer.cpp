#include "report/render/ZintBarcodeDrawer.h"

#include "common/RetailBarCode.h"
#include "report/render/Code128Encoder.h"
#include "report/render/DeviceGrid.h"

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

bool twoWidth(int symbology)
{
    switch (symbology) {
    case BARCODE_C25INTER:
    case BARCODE_C25IND:
    case BARCODE_C25STANDARD:
    case BARCODE_ITF14:
    case BARCODE_CODE39:
    case BARCODE_EXCODE39:
    case BARCODE_CODABAR:
    case BARCODE_MSI_PLESSEY:
        return true;
    default:
        return false;
    }
}

// Code set a Code 128 type names by its last letter; Auto for the plain types.
Code128Encoder::Set code128Set(const QString& name)
{
    if (!name.startsWith(QLatin1String("bcCode128")) &&
        !name.startsWith(QLatin1String("bcCodeEAN128")))
        return Code128Encoder::Set::Auto;
    switch (name.back().unicode()) {
    case 'A':
        return Code128Encoder::Set::A;
    case 'B':
        return Code128Encoder::Set::B;
    case 'C':
        return Code128Encoder::Set::C;
    default:
        return Code128Encoder::Set::Auto;
    }
}

struct Range
{
    int from;
    int to;
};

// Guard bars (module ranges) of the EAN/UPC symbols, and where each digit group sits.
struct EanLayout
{
    int modules;
    int digits;
    std::vector<Range> guards;
    std::vector<Range> groups; // digit counts paired with module ranges below
    std::vector<int> groupDigits;
    int leftDigits;  // digits left of the bars
    int rightDigits; // digits right of the bars
};

const EanLayout* eanLayout(int layout)
{
    static const EanLayout ean13{95, 13, {{0, 3}, {45, 50}, {92, 95}}, {{3, 45}, {50, 92}}, {6, 6},
                                 1,  0};
    static const EanLayout ean8{67, 8, {{0, 3}, {31, 36}, {64, 67}}, {{3, 31}, {36, 64}}, {4, 4},
                                0,  0};
    static const EanLayout upcA{95, 12, {{0, 10}, {45, 50}, {85, 95}}, {{10, 45}, {50, 85}}, {5, 5},
                                1,  1};
    static const EanLayout upcE{51, 8, {{0, 3}, {45, 51}}, {{3, 45}}, {6}, 1, 1};
    switch (layout) {
    case 1:
        return &ean13;
    case 2:
        return &ean8;
    case 3:
        return &upcA;
    case 4:
        return &upcE;
    default:
        return nullptr;
    }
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

bool ZintBarcodeDrawer::prepareData(const BarcodeTypes::Info& info, zint_symbol* symbol,
                                    QString* out, QString* error) const
{
    QString data = m_request.data;
    switch (info.check) {
    case BarcodeTypes::Check::EanUpc:
        // A full-length number carries its check digit; CalcCheckSum recomputes it.
        data = data.trimmed();
        if (data.size() == info.dataDigits + 1 && allDigits(data)) {
            if (m_request.calcCheckSum) {
                data.chop(1);
            } else if (info.symbology == BARCODE_EANX && info.dataDigits == 7) {
                // The encoder reads eight digits as a short EAN-13, not as an EAN-8 with its
                // check digit: the digit is checked here and the encoder adds it again.
                const QChar expected(u'0' + RetailBarCode::gs1CheckDigit(data.left(7)));
                if (data.back() != expected) {
                    if (error)
                        *error = QStringLiteral("条码%1的校验位应为%2：“%3”")
                                     .arg(info.name, expected, data);
                    return false;
                }
                data.chop(1);
            }
        }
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
        // Application identifiers in brackets; plain data goes to encodeCode128.
        symbol->input_mode = data.startsWith('(') ? GS1_MODE | GS1PARENS_MODE : GS1_MODE;
    } else if (info.symbology == BARCODE_DBAR_EXP || info.symbology == BARCODE_DBAR_EXPSTK) {
        // DataBar Expanded is GS1 data; a label's text writes its identifiers in round
        // brackets, since square ones are the text's expression marks.
        if (data.startsWith('('))
            symbol->input_mode = GS1_MODE | GS1PARENS_MODE;
    }
    *out = data;
    return true;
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
    m_runs.clear();
    m_units = m_leftMargin = m_rightMargin = 0;
    m_layout = TextLayout::Centred;

    BarcodeTypes::Info info;
    if (request.symbology > 0) {
        info.name = QStringLiteral("条码类型%1").arg(request.symbology);
        info.symbology = request.symbology;
    } else if (!BarcodeTypes::lookup(request.barType, &info)) {
        if (error)
            *error = QStringLiteral("未知的条码类型“%1”").arg(request.barType);
        return false;
    }
    if (request.data.isEmpty()) {
        if (error)
            *error = QStringLiteral("条码类型%1没有数据").arg(info.name);
        return false;
    }

    if (encodeCode128(info, error))
        return true;
    if (error && !error->isEmpty())
        return false;

    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol) {
        if (error)
            *error = QStringLiteral("内存不足，无法生成条码");
        return false;
    }
    symbol->symbology = info.symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = request.showText ? 1 : 0;
    QString data;
    if (!prepareData(info, symbol.get(), &data, error))
        return false;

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
            *error = QStringLiteral("条码%1无法编码“%2”：%3")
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
                *error =
                    QStringLiteral("条码%1：%2").arg(info.name, QString::fromUtf8(symbol->errtxt));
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
    if (m_linear)
        setLinear(m_rows.front(), info.symbology);
    return true;
}

// The Code 128 types that name a code set, and GS1-128 data stored without brackets (FNC1
// after the start, then the digits as the format holds them). True when encoded here;
// false with no error to let the encoder library take the data in automatic code sets.
bool ZintBarcodeDrawer::encodeCode128(const BarcodeTypes::Info& info, QString* error)
{
    const QString data = m_request.data;
    const bool gs1 = info.symbology == BARCODE_GS1_128;
    if (gs1 && (data.startsWith('(') || data.startsWith('[')))
        return false;
    const Code128Encoder::Set set = code128Set(info.name);
    if (!gs1 && (info.symbology != BARCODE_CODE128 || set == Code128Encoder::Set::Auto))
        return false;
    std::vector<bool> modules;
    // Data outside the named set keeps printing in automatic sets rather than failing.
    if (!Code128Encoder::encode(data, set, gs1, &modules) &&
        (set == Code128Encoder::Set::Auto ||
         !Code128Encoder::encode(data, Code128Encoder::Set::Auto, gs1, &modules))) {
        if (!gs1)
            return false;
        if (error)
            *error = QStringLiteral("条码%1无法编码“%2”").arg(info.name, data);
        return false;
    }
    m_columns = int(modules.size());
    m_linear = true;
    m_text = data;
    m_rows.push_back(modules);
    m_rowHeights.push_back(1.0);
    setLinear(modules, info.symbology);
    return true;
}

// Runs of the module pattern; two-width symbologies get their wide elements at the
// requested ratio, EAN/UPC symbols their guard bars and digit layout.
void ZintBarcodeDrawer::setLinear(const std::vector<bool>& modules, int symbology)
{
    const double ratio = qBound(2.0, m_request.wideBarRatio, 3.0);
    const bool wide = twoWidth(symbology);
    int layout = 0;
    const qsizetype digits = m_text.size();
    if (m_request.showText && allDigits(m_text)) {
        if (symbology == BARCODE_EANX && modules.size() == 95 && digits == 13)
            layout = 1;
        else if (symbology == BARCODE_EANX && modules.size() == 67 && digits == 8)
            layout = 2;
        else if (symbology == BARCODE_UPCA && modules.size() == 95 && digits == 12)
            layout = 3;
        else if (symbology == BARCODE_UPCE && modules.size() == 51 && digits == 8)
            layout = 4;
    }
    const EanLayout* ean = eanLayout(layout);
    m_layout = TextLayout(layout);
    for (size_t c = 0; c < modules.size();) {
        size_t end = c;
        while (end < modules.size() && modules[end] == modules[c])
            ++end;
        Run run;
        run.dark = modules[c];
        run.width = wide && end - c > 1 ? ratio : double(end - c);
        if (ean && run.dark) {
            for (const Range& g : ean->guards)
                run.guard = run.guard || (int(c) >= g.from && int(end) <= g.to);
        }
        m_units += run.width;
        m_runs.push_back(run);
        c = end;
    }
    if (ean) {
        // A digit outside the bars sits in the quiet zone, beyond the object's box, so the
        // bars keep the designed place and width: seven modules, one symbol character.
        m_leftMargin = ean->leftDigits > 0 ? 7 : 0;
        m_rightMargin = ean->rightDigits > 0 ? 7 : 0;
    }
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
        return {m_units * m_request.zoom, 0};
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
    double module = m_request.autoSize ? m_request.zoom : rect.width() / m_units;
    // On a device with known dots every module gets the same whole number of dots; the
    // symbol keeps its left edge.
    const double dot = DeviceGrid::dotSize(painter);
    module = DeviceGrid::snapModule(module, dot, m_units);
    const double text = textHeight();
    const double barHeight = qMax(0.0, rect.height() - text);
    const double guardHeight = qMin(rect.height(), barHeight + text / 2);
    const double left = rect.left();
    double x = left;
    for (const Run& run : m_runs) {
        const double w = DeviceGrid::snap(run.width * module, dot);
        if (run.dark) {
            painter.fillRect(QRectF(x, rect.top(), w, run.guard ? guardHeight : barHeight),
                             m_request.color);
        }
        x += w;
    }
    if (text <= 0)
        return;
    painter.setFont(m_request.font);
    painter.setPen(m_request.color);
    if (m_layout != TextLayout::Centred) {
        drawDigits(painter, left, rect.top() + barHeight, module, text);
        return;
    }
    // Bars rounded down to whole dots may be narrower than their text: the text then
    // centres in the designed box, and starts at its left edge where wider still.
    const double textWidth = QFontMetricsF(m_request.font).horizontalAdvance(m_text);
    double span = x - rect.left();
    if (textWidth > span)
        span = qMax(span, rect.width());
    const Qt::Alignment align = textWidth > span ? Qt::AlignLeft : Qt::AlignHCenter;
    painter.drawText(QRectF(rect.left(), rect.top() + barHeight, span, text),
                     align | Qt::AlignTop | Qt::TextDontClip, m_text);
}

void ZintBarcodeDrawer::drawDigits(QPainter& painter, double left, double top, double module,
                                   double height) const
{
    const EanLayout* ean = eanLayout(int(m_layout));
    const auto flags = Qt::AlignTop | Qt::TextDontClip;
    qsizetype next = 0;
    if (ean->leftDigits > 0) {
        painter.drawText(
            QRectF(left - m_leftMargin * module, top, (m_leftMargin - 1) * module, height),
            Qt::AlignRight | flags, m_text.mid(0, ean->leftDigits));
        next = ean->leftDigits;
    }
    for (size_t g = 0; g < ean->groups.size(); ++g) {
        const Range& r = ean->groups[g];
        painter.drawText(QRectF(left + r.from * module, top, (r.to - r.from) * module, height),
                         Qt::AlignHCenter | flags, m_text.mid(next, ean->groupDigits[g]));
        next += ean->groupDigits[g];
    }
    if (ean->rightDigits > 0) {
        painter.drawText(
            QRectF(left + (ean->modules + 1) * module, top, (m_rightMargin - 1) * module, height),
            Qt::AlignLeft | flags, m_text.mid(next, ean->rightDigits));
    }
}

// One rectangle per run of dark modules: fewer, larger shapes than one per module.
void ZintBarcodeDrawer::addRow(std::vector<QRectF>& runs, const std::vector<bool>& row, double left,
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
        runs.emplace_back(left + c * module, top, (end - c) * module, height);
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
    module = DeviceGrid::snapModule(module, DeviceGrid::dotSize(painter), m_columns + 2 * quiet);
    const double left = rect.left() + quiet * module;
    double top = rect.top() + quiet * module;
    // Smoothed edges (the preview at a fractional zoom) need the modules as one shape: rows
    // filled one by one leave hairline seams where they touch. Elsewhere plain rectangles
    // keep PDF output small.
    std::vector<QRectF> runs;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const double rowHeight = m_rowHeights[r] * module;
        addRow(runs, m_rows[r], left, top, module, rowHeight);
        top += rowHeight;
    }
    if (!painter.testRenderHint(QPainter::Antialiasing)) {
        for (const QRectF& run : runs)
            painter.fillRect(run, m_request.color);
        return;
    }
    QPainterPath dark;
    dark.setFillRule(Qt::WindingFill);
    for (const QRectF& run : runs)
        dark.addRect(run);
    painter.fillPath(dark, m_request.color);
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
