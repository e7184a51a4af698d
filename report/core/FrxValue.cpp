#include "report/core/FrxValue.h"

#include "report/core/FrxTypes.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

double FrxValue::toFloat(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool good = false;
    double v = t.toDouble(&good);
    if (!good && !t.isEmpty()) {
        // Numbers may be written "1E20" and with a leading "+".
        if (t.startsWith(u'+'))
            v = t.mid(1).toDouble(&good);
    }
    if (!good || !std::isfinite(v)) {
        v = 0;
        good = false;
    }
    if (ok)
        *ok = good;
    return v;
}

QString FrxValue::fromFloat(double value)
{
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");
    const double a = std::abs(value);
    const int exp10 = int(std::floor(std::log10(a)));
    if (exp10 >= 15 || exp10 < -5) {
        // Mantissa with up to 15 significant digits, exponent without padding.
        QString s = QString::number(value, 'e', 14);
        const int e = s.indexOf(u'e');
        QString mant = s.left(e);
        int ex = s.mid(e + 1).toInt();
        if (mant.contains(u'.')) {
            while (mant.endsWith(u'0'))
                mant.chop(1);
            if (mant.endsWith(u'.'))
                mant.chop(1);
        }
        return mant + u'E' + QString::number(ex);
    }
    // Rounding to 15 significant digits first avoids spelling binary noise.
    QString s =
        QString::number(QString::number(value, 'g', 15).toDouble(), 'f', qMax(0, 14 - exp10));
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

int FrxValue::toInt(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    bool good = false;
    int v = 0;
    if (t.startsWith(u'$'))
        v = int(t.mid(1).toUInt(&good, 16));
    else
        v = t.toInt(&good);
    if (!good) {
        // A float where an integer is expected: take it rounded.
        const double d = toFloat(t, &good);
        v = good ? int(std::lround(d)) : 0;
    }
    if (ok)
        *ok = good;
    return v;
}

bool FrxValue::toBool(const QString& text, bool def)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0 || t == u"1" || t == u"-1")
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0 || t == u"0")
        return false;
    return def;
}

int FrxValue::toEnum(const QString& text, const QStringList& names, int def)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return def;
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok && n >= 0 && n < names.size())
        return n;
    return def;
}

int FrxValue::toSet(const QString& text, const QStringList& names, int def)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return def;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        return n;
    if (t.startsWith(u'[') && t.endsWith(u']'))
        t = t.mid(1, t.size() - 2);
    int bits = 0;
    const QStringList parts = t.split(u',', Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        const QString name = p.trimmed();
        bool found = false;
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                bits |= 1 << i;
                found = true;
            }
        }
        if (!found)
            return def;
    }
    return bits;
}

namespace {

// Default colours of the Windows system colour indices (COLOR_*), as the target systems show
// them with the standard theme.
QColor systemColor(int index)
{
    static const QRgb table[] = {
        0xC8C8C8, // 0 scrollbar
        0x000000, // 1 background
        0x99B4D1, // 2 active caption
        0xBFCDDB, // 3 inactive caption
        0xF0F0F0, // 4 menu
        0xFFFFFF, // 5 window
        0x646464, // 6 window frame
        0x000000, // 7 menu text
        0x000000, // 8 window text
        0x000000, // 9 caption text
        0xB4B4B4, // 10 active border
        0xF4F7FC, // 11 inactive border
        0xABABAB, // 12 app workspace
        0x0078D7, // 13 highlight
        0xFFFFFF, // 14 highlight text
        0xF0F0F0, // 15 button face
        0xA0A0A0, // 16 button shadow
        0x6D6D6D, // 17 gray text
        0x000000, // 18 button text
        0x000000, // 19 inactive caption text
        0xFFFFFF, // 20 button highlight
        0x696969, // 21 3D dark shadow
        0xE3E3E3, // 22 3D light
        0x000000, // 23 info text
        0xFFFFE1, // 24 info background
        0x000000, // 25
        0x0066CC, // 26 hot light
        0xB9D1EA, // 27 gradient active caption
        0xD7E4F2, // 28 gradient inactive caption
        0x3399FF, // 29 menu highlight
        0xF0F0F0, // 30 menu bar
    };
    if (index < 0 || index >= int(std::size(table)))
        return QColor(0, 0, 0);
    return QColor(table[index]);
}

struct NamedColor
{
    const char16_t* name;
    int value; // as stored: BGR or system colour
};

const NamedColor namedColors[] = {
    {u"clBlack", 0x000000},       {u"clMaroon", 0x000080},     {u"clGreen", 0x008000},
    {u"clOlive", 0x008080},       {u"clNavy", 0x800000},       {u"clPurple", 0x800080},
    {u"clTeal", 0x808000},        {u"clGray", 0x808080},       {u"clSilver", 0xC0C0C0},
    {u"clRed", 0x0000FF},         {u"clLime", 0x00FF00},       {u"clYellow", 0x00FFFF},
    {u"clBlue", 0xFF0000},        {u"clFuchsia", 0xFF00FF},    {u"clAqua", 0xFFFF00},
    {u"clWhite", 0xFFFFFF},       {u"clLtGray", 0xC0C0C0},     {u"clDkGray", 0x808080},
    {u"clMoneyGreen", 0xC0DCC0},  {u"clSkyBlue", 0xF0CAA6},    {u"clCream", 0xF0FBFF},
    {u"clMedGray", 0xA4A0A0},     {u"clNone", Frx::ColorNone}, {u"clDefault", 0x20000000},
    {u"clWindowText", -16777208}, {u"clWindow", -16777211},    {u"clBtnFace", -16777201},
    {u"clBtnText", -16777198},    {u"clHighlight", -16777203}, {u"clHighlightText", -16777202},
    {u"clGrayText", -16777199},   {u"clInfoBk", -16777192},    {u"clInfoText", -16777193},
};

} // namespace

QColor FrxValue::toColor(const QString& text, const QColor& def)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return def;
    bool ok = false;
    qint64 v = t.toLongLong(&ok);
    if (!ok && t.startsWith(u'$'))
        v = qint64(t.mid(1).toUInt(&ok, 16));
    if (!ok && t.startsWith(u"0x", Qt::CaseInsensitive))
        v = qint64(t.mid(2).toUInt(&ok, 16));
    if (!ok) {
        for (const NamedColor& c : namedColors) {
            if (t.compare(QStringView(c.name), Qt::CaseInsensitive) == 0) {
                v = c.value;
                ok = true;
                break;
            }
        }
    }
    if (!ok)
        return def;
    if (v == Frx::ColorNone || v == 0x20000000)
        return QColor();
    if (v < 0 || (v & 0xFF000000) == 0xFF000000 || (v & 0xFF000000) == 0x80000000)
        return systemColor(int(v & 0xFF));
    const int bgr = int(v & 0xFFFFFF);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QString FrxValue::fromColor(const QColor& color)
{
    if (!color.isValid() || color.alpha() == 0)
        return QString::number(Frx::ColorNone);
    return QString::number(color.red() | (color.green() << 8) | (color.blue() << 16));
}

bool FrxValue::isNumericProperty(const QString& name)
{
    static const QSet<QString> names = {
        u"left"_qs,
        u"top"_qs,
        u"width"_qs,
        u"height"_qs,
        u"paperwidth"_qs,
        u"paperheight"_qs,
        u"leftmargin"_qs,
        u"rightmargin"_qs,
        u"topmargin"_qs,
        u"bottommargin"_qs,
        u"columnwidth"_qs,
        u"columngap"_qs,
        u"linespacing"_qs,
        u"gapx"_qs,
        u"gapy"_qs,
        u"paragraphgap"_qs,
        u"charspacing"_qs,
        u"zoom"_qs,
        u"widebarratio"_qs,
        u"curve"_qs,
        u"frame.width"_qs,
        u"frame.shadowwidth"_qs,
        u"frame.leftline.width"_qs,
        u"frame.topline.width"_qs,
        u"frame.rightline.width"_qs,
        u"frame.bottomline.width"_qs,
        u"reportoptions.createdate"_qs,
        u"reportoptions.lastchange"_qs,
        u"previewoptions.zoom"_qs,
        u"fillgap.top"_qs,
        u"fillgap.left"_qs,
        u"fillgap.bottom"_qs,
        u"fillgap.right"_qs,
        u"barproperties.pixelsize"_qs,
        u"quietzone"_qs,
    };
    return names.contains(name.toLower());
}

bool FrxValue::isNumericListProperty(const QString& name)
{
    return name.compare(u"ColumnPositions.Text", Qt::CaseInsensitive) == 0 ||
           name.compare(u"HGuides.Text", Qt::CaseInsensitive) == 0 ||
           name.compare(u"VGuides.Text", Qt::CaseInsensitive) == 0;
}

namespace {

QString withPoint(const QString& value)
{
    static const QRegularExpression commaNumber(
        QStringLiteral("^\\s*[-+]?\\d*,\\d+([eE][-+]?\\d+)?\\s*$"));
    if (!value.contains(u',') || !commaNumber.match(value).hasMatch())
        return value;
    QString v = value;
    v.replace(u',', u'.');
    return v;
}

} // namespace

QString FrxValue::normalized(const QString& name, const QString& value)
{
    if (!value.contains(u','))
        return value;
    if (isNumericProperty(name))
        return withPoint(value);
    if (isNumericListProperty(name)) {
        // Keep the list's own line breaks; only the numbers change.
        static const QRegularExpression lineBreak(QStringLiteral("(\\r\\n|\\r|\\n)"));
        QString out;
        qsizetype pos = 0;
        auto it = lineBreak.globalMatch(value);
        while (it.hasNext()) {
            const auto m = it.next();
            out += withPoint(value.mid(pos, m.capturedStart() - pos));
            out += m.captured();
            pos = m.capturedEnd();
        }
        out += withPoint(value.mid(pos));
        return out;
    }
    return value;
}

QStringList FrxValue::toStringList(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    // A trailing line break ends the last line rather than starting an empty one.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString FrxValue::fromStringList(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}
