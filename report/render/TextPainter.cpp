#include "report/render/TextPainter.h"

#include "report/render/FontMapper.h"
#include "report/render/NamedFontMetrics.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Paragraph
{
    std::unique_ptr<QTextLayout> layout;
    double height = 0;
    std::vector<double> baselines;
};

Qt::Alignment horizontal(PreparedObject::HAlign align)
{
    switch (align) {
    case PreparedObject::HAlign::Right:
        return Qt::AlignRight;
    case PreparedObject::HAlign::Center:
        return Qt::AlignHCenter;
    case PreparedObject::HAlign::Block:
        return Qt::AlignJustify;
    case PreparedObject::HAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

// Before breaking a word that does not fit anywhere, Qt looks for the word's end once per
// line, which is quadratic in the word's length. Paragraphs holding a word far longer than
// any label line are broken anywhere from the start instead.
bool hasHugeWord(const QString& paragraph)
{
    constexpr qsizetype longest = 500;
    if (paragraph.size() <= longest)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    qsizetype last = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        if (at - last > longest)
            return true;
        last = at;
    }
    return false;
}

struct LineBox
{
    double ascent = 0;
    double height = 0;
};

// The named font's line box when the table knows it, else the drawing font's own.
LineBox lineBoxOf(const PreparedObject::Memo& memo, const QFont& font)
{
    NamedFontMetrics::Box box;
    const double em = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (NamedFontMetrics::lookup(memo.fontName, &box))
        return {box.ascent * em, box.height() * em};
    const QFontMetricsF metrics(font);
    return {metrics.ascent(), metrics.ascent() + metrics.descent()};
}

QString plainText(const PreparedObject::Memo& memo, QList<QTextLayout::FormatRange>* formats)
{
    QString text = memo.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (memo.html)
        text = TextPainter::stripTags(text, memo.font, formats);
    return text;
}

// The formats of the paragraph from offset to end, relative to it. Formats are in text
// order; *first skips those of earlier paragraphs.
QList<QTextLayout::FormatRange> paragraphFormats(const QList<QTextLayout::FormatRange>& formats,
                                                 qsizetype offset, qsizetype end, qsizetype* first)
{
    QList<QTextLayout::FormatRange> local;
    while (*first < formats.size() && formats[*first].start + formats[*first].length <= offset)
        ++*first;
    for (qsizetype i = *first; i < formats.size() && formats[i].start < end; ++i) {
        const QTextLayout::FormatRange& range = formats[i];
        const qsizetype from = qMax<qsizetype>(range.start, offset);
        const qsizetype to = qMin<qsizetype>(range.start + range.length, end);
        if (to > from)
            local.append({int(from - offset), int(to - from), range.format});
    }
    return local;
}

// Where lines break and how wide a text is: glyph advances in whole pixels at the format's
// 96 dpi, as the formats' own platform measures text, so a line designed to fit its box
// fits it. Drawing keeps the outlines' exact advances at the device's resolution.
QFont measuringFont(const QFont& font)
{
    QFont measuring = font;
    measuring.setHintingPreference(QFont::PreferFullHinting);
    return measuring;
}

std::unique_ptr<QTextLayout> makeLayout(const QString& paragraph, const QFont& font,
                                        const QTextOption& option,
                                        const QList<QTextLayout::FormatRange>& formats)
{
    auto layout = std::make_unique<QTextLayout>(paragraph, font);
    layout->setTextOption(option);
    layout->setFormats(formats);
    return layout;
}

// The lines (start, length) of a paragraph broken at width with whole-pixel advances.
std::vector<std::pair<int, int>> lineBreaks(const QString& paragraph, const QFont& font,
                                            const QTextOption& option,
                                            const QList<QTextLayout::FormatRange>& formats,
                                            double width)
{
    std::vector<std::pair<int, int>> out;
    const auto layout = makeLayout(paragraph, measuringFont(font), option, formats);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        out.emplace_back(line.textStart(), line.textLength());
    }
    layout->endLayout();
    return out;
}

// Lines of layout broken at width with its own (exact) advances.
int exactLineCount(QTextLayout& layout, double width)
{
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// Lays every paragraph out at width (no wrapping when width is 0) with each line's
// baseline at the line box's ascent, whatever fonts the line falls back to; returns the
// total height with line spacing between lines (not after the last one).
double layoutText(const PreparedObject::Memo& memo, double width, std::vector<Paragraph>* out)
{
    QList<QTextLayout::FormatRange> formats;
    const QString text = plainText(memo, &formats);

    QFont font = memo.font;
    if (memo.charSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, memo.charSpacing);
    QTextOption option(horizontal(memo.hAlign));
    const bool wrap = memo.wordWrap && width > 0;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    const LineBox box = lineBoxOf(memo, font);

    double total = 0;
    qsizetype offset = 0;
    qsizetype firstFormat = 0; // formats are in text order; those before offset are done
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        Paragraph p;
        const QList<QTextLayout::FormatRange> local =
            paragraphFormats(formats, offset, offset + paragraph.size(), &firstFormat);
        const QTextOption& chosen = wrap && hasHugeWord(paragraph) ? anywhere : option;
        p.layout = makeLayout(paragraph, font, chosen, local);
        std::vector<std::pair<int, int>> breaks;
        if (wrap) {
            breaks = lineBreaks(paragraph, font, chosen, local, width);
            // Whole-pixel advances may come out wider or narrower than the exact ones; a
            // paragraph takes the breaks that give it fewer lines, so a line that fits
            // either way is kept whole.
            if (breaks.size() > 1 && exactLineCount(*p.layout, width) <= int(breaks.size()))
                breaks.clear();
        }
        p.layout->beginLayout();
        double y = 0;
        int lines = 0;
        for (QTextLine line = p.layout->createLine(); line.isValid();
             line = p.layout->createLine()) {
            if (size_t(lines) < breaks.size() && line.textStart() == breaks[lines].first) {
                // The exact advances may be a fraction wider than the box: the line keeps
                // its characters and is aligned in the wider of the two.
                const int length = breaks[lines].second;
                line.setNumColumns(length);
                line.setNumColumns(length, qMax(width, line.naturalTextWidth()));
            } else // measuring only: a width no label reaches, so nothing wraps
                line.setLineWidth(width > 0 ? width : 1e6);
            if (lines++ > 0)
                y += memo.lineSpacing;
            line.setPosition(QPointF(0, y + box.ascent - line.ascent()));
            p.baselines.push_back(y + box.ascent);
            y += box.height;
        }
        p.layout->endLayout();
        if (lines == 0)
            y = box.height;
        p.height = y;
        if (offset > 0 || total > 0)
            total += memo.lineSpacing;
        total += y;
        offset += paragraph.size() + 1;
        if (out)
            out->push_back(std::move(p));
    }
    return total;
}

} // namespace

QString TextPainter::stripTags(const QString& text, const QFont& base,
                               QList<QTextLayout::FormatRange>* formats)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)(b|i|u|s|br)\\s*/?>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString plain;
    int bold = base.bold() ? 1 : 0;
    int italic = base.italic() ? 1 : 0;
    int underline = base.underline() ? 1 : 0;
    int strike = base.strikeOut() ? 1 : 0;
    qsizetype runStart = 0;
    auto flush = [&] {
        if (plain.size() > runStart) {
            QTextCharFormat format;
            format.setFontWeight(bold > 0 ? QFont::Bold : QFont::Normal);
            format.setFontItalic(italic > 0);
            format.setFontUnderline(underline > 0);
            format.setFontStrikeOut(strike > 0);
            formats->append({int(runStart), int(plain.size() - runStart), format});
        }
        runStart = plain.size();
    };
    qsizetype pos = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        plain += text.mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        flush();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const int step = closing ? -1 : 1;
        if (name == QLatin1String("br"))
            plain += QLatin1Char('\n');
        else if (name == QLatin1String("b"))
            bold = qMax(0, bold + step);
        else if (name == QLatin1String("i"))
            italic = qMax(0, italic + step);
        else if (name == QLatin1String("u"))
            underline = qMax(0, underline + step);
        else
            strike = qMax(0, strike + step);
        runStart = plain.size();
    }
    plain += text.mid(pos);
    flush();
    return plain;
}

double TextPainter::naturalWidth(const PreparedObject::Memo& memo)
{
    // Measured as lines are broken, so laid out at this width the text keeps its lines.
    QList<QTextLayout::FormatRange> formats;
    const QString text = plainText(memo, &formats);
    QFont font = memo.font;
    if (memo.charSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, memo.charSpacing);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    double widest = 0;
    qsizetype offset = 0;
    qsizetype firstFormat = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        const qsizetype end = offset + paragraph.size();
        const QList<QTextLayout::FormatRange> local =
            paragraphFormats(formats, offset, end, &firstFormat);
        // The wider of the whole-pixel and the exact width, so the box holds the line
        // either way and never clips what is drawn.
        for (const QFont& f : {measuringFont(font), font}) {
            const auto layout = makeLayout(paragraph, f, option, local);
            layout->beginLayout();
            QTextLine line = layout->createLine();
            if (line.isValid()) {
                line.setLineWidth(1e6);
                widest = qMax(widest, line.naturalTextWidth());
            }
            layout->endLayout();
        }
        offset = end + 1;
    }
    return std::ceil(widest) + 2 * memo.gapX;
}

QList<double> TextPainter::baselines(const PreparedObject::Memo& memo, double width)
{
    std::vector<Paragraph> paragraphs;
    layoutText(memo, qMax(1.0, width - 2 * memo.gapX), &paragraphs);
    QList<double> out;
    double y = memo.gapY;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            y += memo.lineSpacing;
        for (double b : paragraphs[i].baselines)
            out << y + b;
        y += paragraphs[i].height;
    }
    return out;
}

double TextPainter::neededHeight(const PreparedObject::Memo& memo, double width)
{
    return layoutText(memo, qMax(1.0, width - 2 * memo.gapX), nullptr) + 2 * memo.gapY;
}

void TextPainter::paint(QPainter& painter, const PreparedObject::Memo& memo, const QRectF& box)
{
    if (memo.text.isEmpty() || box.isEmpty())
        return;
    const int quarter = ((memo.rotation % 360) + 360) % 360 / 90;
    const bool sideways = quarter % 2 == 1;
    const double w = sideways ? box.height() : box.width();
    const double h = sideways ? box.width() : box.height();
    const QRectF inner(-w / 2 + memo.gapX, -h / 2 + memo.gapY, qMax(0.0, w - 2 * memo.gapX),
                       qMax(0.0, h - 2 * memo.gapY));

    std::vector<Paragraph> paragraphs;
    const double total = layoutText(memo, qMax(1.0, inner.width()), &paragraphs);

    double y = inner.top();
    if (memo.vAlign == PreparedObject::VAlign::Bottom)
        y = inner.bottom() - total;
    else if (memo.vAlign == PreparedObject::VAlign::Center)
        y = inner.top() + (inner.height() - total) / 2;

    painter.save();
    if (memo.clipped)
        painter.setClipRect(box, Qt::IntersectClip);
    painter.translate(box.center());
    // Formats turn text counter-clockwise, as the angle grows.
    painter.rotate(-quarter * 90.0);
    painter.setPen(memo.color);
    // A bold face that is not bold is thickened by drawing it again a little to the right,
    // as a system without a bold face does.
    const double embolden = FontMapper::needsSyntheticBold(memo.font)
                                ? qMax(1.0, double(memo.font.pixelSize())) / 24.0
                                : 0.0;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            y += memo.lineSpacing;
        paragraphs[i].layout->draw(&painter, QPointF(inner.left(), y));
        if (embolden > 0)
            paragraphs[i].layout->draw(&painter, QPointF(inner.left() + embolden, y));
        y += paragraphs[i].height;
    }
    painter.restore();
}
