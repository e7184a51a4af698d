#include "report/render/PdfTextLayer.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>

namespace {

struct Equivalent
{
    char32_t radical;
    char32_t ideograph;
};

// The CJK Radicals Supplement's equivalent unified ideographs (Unicode's
// EquivalentUnifiedIdeograph data); U+2E80, the repeat mark, has none. Sorted by radical.
constexpr Equivalent kSupplement[] = {
    {0x2E81, 0x5382},  {0x2E82, 0x4E5B},  {0x2E83, 0x4E5A},  {0x2E84, 0x4E59},  {0x2E85, 0x4EBB},
    {0x2E86, 0x5182},  {0x2E87, 0x20628}, {0x2E88, 0x5200},  {0x2E89, 0x5202},  {0x2E8A, 0x535C},
    {0x2E8B, 0x353E},  {0x2E8C, 0x5C0F},  {0x2E8D, 0x5C0F},  {0x2E8E, 0x5140},  {0x2E8F, 0x5C23},
    {0x2E90, 0x5C22},  {0x2E91, 0x21BC2}, {0x2E92, 0x5DF3},  {0x2E93, 0x5E7A},  {0x2E94, 0x5F51},
    {0x2E95, 0x2B739}, {0x2E96, 0x5FC4},  {0x2E97, 0x5FC3},  {0x2E98, 0x624C},  {0x2E99, 0x6535},
    {0x2E9B, 0x65E1},  {0x2E9C, 0x65E5},  {0x2E9D, 0x6708},  {0x2E9E, 0x6B7A},  {0x2E9F, 0x6BCD},
    {0x2EA0, 0x6C11},  {0x2EA1, 0x6C35},  {0x2EA2, 0x6C3A},  {0x2EA3, 0x706C},  {0x2EA4, 0x722B},
    {0x2EA5, 0x722B},  {0x2EA6, 0x4E2C},  {0x2EA7, 0x725B},  {0x2EA8, 0x72AD},  {0x2EA9, 0x738B},
    {0x2EAA, 0x24D14}, {0x2EAB, 0x76EE},  {0x2EAC, 0x793A},  {0x2EAD, 0x793B},  {0x2EAE, 0x25AD7},
    {0x2EAF, 0x7CF9},  {0x2EB0, 0x7E9F},  {0x2EB1, 0x7F53},  {0x2EB2, 0x7F52},  {0x2EB3, 0x34C1},
    {0x2EB4, 0x5197},  {0x2EB5, 0x2626B}, {0x2EB6, 0x7F8A},  {0x2EB7, 0x2634C}, {0x2EB8, 0x2634B},
    {0x2EB9, 0x8002},  {0x2EBA, 0x8080},  {0x2EBB, 0x807F},  {0x2EBC, 0x8089},  {0x2EBD, 0x26951},
    {0x2EBE, 0x8279},  {0x2EBF, 0x8279},  {0x2EC0, 0x8279},  {0x2EC1, 0x864E},  {0x2EC2, 0x8864},
    {0x2EC3, 0x8980},  {0x2EC4, 0x897F},  {0x2EC5, 0x89C1},  {0x2EC6, 0x89D2},  {0x2EC7, 0x278B2},
    {0x2EC8, 0x8BA0},  {0x2EC9, 0x8D1D},  {0x2ECA, 0x27FB7}, {0x2ECB, 0x8F66},  {0x2ECC, 0x8FB6},
    {0x2ECD, 0x8FB6},  {0x2ECE, 0x8FB6},  {0x2ECF, 0x9091},  {0x2ED0, 0x9485},  {0x2ED1, 0x9577},
    {0x2ED2, 0x9578},  {0x2ED3, 0x957F},  {0x2ED4, 0x95E8},  {0x2ED5, 0x28E0F}, {0x2ED6, 0x961D},
    {0x2ED7, 0x96E8},  {0x2ED8, 0x9752},  {0x2ED9, 0x97E6},  {0x2EDA, 0x9875},  {0x2EDB, 0x98CE},
    {0x2EDC, 0x98DE},  {0x2EDD, 0x98DF},  {0x2EDE, 0x2967F}, {0x2EDF, 0x98E0},  {0x2EE0, 0x9963},
    {0x2EE1, 0x29810}, {0x2EE2, 0x9A6C},  {0x2EE3, 0x9AA8},  {0x2EE4, 0x9B3C},  {0x2EE5, 0x9C7C},
    {0x2EE6, 0x9E1F},  {0x2EE7, 0x5364},  {0x2EE8, 0x9EA6},  {0x2EE9, 0x9EC4},  {0x2EEA, 0x9EFE},
    {0x2EEB, 0x6589},  {0x2EEC, 0x9F50},  {0x2EED, 0x6B6F},  {0x2EEE, 0x9F7F},  {0x2EEF, 0x7ADC},
    {0x2EF0, 0x9F99},  {0x2EF1, 0x9F9C},  {0x2EF2, 0x4E80},  {0x2EF3, 0x9F9F},
};

// UTF-16BE hex of one code point, as character maps write destinations.
QByteArray utf16Hex(char32_t c)
{
    const QString units = QString::fromUcs4(&c, 1);
    QByteArray out;
    for (QChar unit : units)
        out += QByteArray::number(unit.unicode(), 16).toUpper().rightJustified(4, '0');
    return out;
}

// Each 4-hex-digit code unit of a destination token mapped; true when one changed.
bool mendHex(QByteArray* hex)
{
    if (hex->size() % 4 != 0)
        return false;
    QByteArray out;
    bool changed = false;
    for (qsizetype i = 0; i + 4 <= hex->size(); i += 4) {
        bool ok = false;
        const uint unit = hex->mid(i, 4).toUInt(&ok, 16);
        const char32_t mapped = ok ? PdfTextLayer::unifiedIdeograph(unit) : unit;
        if (ok && mapped != unit) {
            out += utf16Hex(mapped);
            changed = true;
        } else {
            out += hex->mid(i, 4);
        }
    }
    if (changed)
        *hex = out;
    return changed;
}

QByteArray hexToken(uint value)
{
    return '<' + QByteArray::number(value, 16).toUpper().rightJustified(4, '0') + '>';
}

// Whether the file may name a radical at all: a quick look for a radical's hex token, read
// in slices, so most documents skip parsing every object of a long run.
bool mayNameRadicals(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // let the parser report it
    constexpr qint64 kSlice = 1 << 20;
    QByteArray tail;
    while (!file.atEnd()) {
        const QByteArray bytes = tail + file.read(kSlice);
        for (qsizetype at = bytes.indexOf("<2"); at >= 0 && at + 6 <= bytes.size();
             at = bytes.indexOf("<2", at + 1)) {
            const char c = bytes[at + 2];
            if ((c == 'E' || c == 'F' || c == 'e' || c == 'f') && bytes[at + 5] == '>')
                return true;
        }
        tail = bytes.right(5);
    }
    return false;
}

} // namespace

char32_t PdfTextLayer::unifiedIdeograph(char32_t c)
{
    if (c < 0x2E80 || c > 0x2FDF)
        return c;
    if (c <= 0x2EFF) {
        const auto* end = std::end(kSupplement);
        const auto* it = std::lower_bound(
            std::begin(kSupplement), end, c,
            [](const Equivalent& e, char32_t wanted) { return e.radical < wanted; });
        return it != end && it->radical == c ? it->ideograph : c;
    }
    // Kangxi radicals decompose to their ideograph.
    const QString d = QChar(char16_t(c)).decomposition();
    return d.size() == 1 ? char32_t(d.front().unicode()) : c;
}

bool PdfTextLayer::mendCMap(const QByteArray& cmap, QByteArray* out)
{
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]*)>"));
    bool changed = false;
    QList<QByteArray> lines = cmap.split('\n');
    bool inRange = false;
    bool inChar = false;
    for (QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.endsWith("beginbfrange") || trimmed.endsWith("beginbfchar")) {
            inRange = trimmed.endsWith("beginbfrange");
            inChar = !inRange;
            continue;
        }
        if (trimmed == "endbfrange" || trimmed == "endbfchar") {
            inRange = inChar = false;
            continue;
        }
        if (!inRange && !inChar)
            continue;
        QList<QByteArray> hex;
        for (auto it = token.globalMatch(QString::fromLatin1(trimmed)); it.hasNext();)
            hex << it.next().captured(1).toLatin1();
        const int firstDestination = inRange ? 2 : 1;
        if (hex.size() <= firstDestination)
            continue;
        bool lineChanged = false;
        if (inRange && !trimmed.contains('[') && hex[2].size() == 4) {
            // One destination counts up across the range: list each where one changes.
            const uint lo = hex[0].toUInt(nullptr, 16);
            const uint hi = hex[1].toUInt(nullptr, 16);
            const uint first = hex[2].toUInt(nullptr, 16);
            if (hi < lo || hi - lo > 0xFFFF)
                continue;
            QByteArray list;
            for (uint i = 0; i <= hi - lo; ++i) {
                const char32_t unit = char32_t(ushort(first + i));
                const char32_t mapped = unifiedIdeograph(unit);
                lineChanged = lineChanged || mapped != unit;
                list += '<' + utf16Hex(mapped) + "> ";
            }
            if (lineChanged)
                line = hexToken(lo) + ' ' + hexToken(hi) + " [" + list + ']';
        } else {
            QByteArray rebuilt = trimmed;
            for (qsizetype i = firstDestination; i < hex.size(); ++i) {
                QByteArray mended = hex[i];
                if (mendHex(&mended)) {
                    // Tokens are unique per position only by order: replace from the end.
                    const qsizetype at = rebuilt.lastIndexOf('<' + hex[i] + '>');
                    rebuilt.replace(at, hex[i].size() + 2, '<' + mended + '>');
                    lineChanged = true;
                }
            }
            if (lineChanged)
                line = rebuilt;
        }
        changed = changed || lineChanged;
    }
    if (changed)
        *out = lines.join('\n');
    return changed;
}

bool PdfTextLayer::mend(const QString& path, QString* error)
{
    const auto fail = [&path, error](const QString& why) {
        if (error)
            *error = QStringLiteral("无法修正%1中的文字：%2").arg(path, why);
        return false;
    };
    if (!mayNameRadicals(path))
        return true;
    QList<QPair<int, int>> maps;
    if (!toUnicodeObjects(path, &maps))
        return fail(QStringLiteral("无法读取文件"));
    // Only the character maps are read and only they are written again, appended to the
    // file as an update of the PDF: a long run's pages are never all in memory.
    QList<Replacement> replacements;
    QByteArray trailer;
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(path).constData());
        for (const auto& [number, generation] : maps) {
            QPDFObjectHandle map = pdf.getObjectByID(number, generation);
            if (!map.isStream())
                continue;
            const auto data = map.getStreamData(qpdf_dl_generalized);
            const QByteArray text(reinterpret_cast<const char*>(data->getBuffer()),
                                  qsizetype(data->getSize()));
            QByteArray mended;
            if (mendCMap(text, &mended))
                replacements.append({number, generation, mended});
        }
        if (replacements.isEmpty())
            return true;
        QPDFObjectHandle old = pdf.getTrailer();
        trailer = "/Size " + QByteArray::number(old.getKey("/Size").getIntValue());
        for (const char* key : {"/Root", "/Info", "/ID"}) {
            if (old.hasKey(key))
                trailer += ' ' + QByteArray(key) + ' ' +
                           QByteArray::fromStdString(old.getKey(key).unparse());
        }
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    if (!appendUpdate(path, replacements, trailer))
        return fail(QStringLiteral("无法写入文件"));
    return true;
}

bool PdfTextLayer::toUnicodeObjects(const QString& path, QList<QPair<int, int>>* out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression reference(
        QStringLiteral("/ToUnicode\\s+(\\d+)\\s+(\\d+)\\s+R"));
    constexpr qint64 kSlice = 1 << 20;
    constexpr qsizetype kMaxMaps = 100000; // far beyond the fonts of any label run
    QByteArray tail;
    while (!file.atEnd()) {
        const QByteArray bytes = tail + file.read(kSlice);
        const QString text = QString::fromLatin1(bytes);
        // A reference cut at the slice's end is read whole with the next slice.
        const qsizetype safeEnd = qMax<qsizetype>(0, text.size() - 64);
        for (auto it = reference.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedEnd() > safeEnd && !file.atEnd())
                break;
            const QPair<int, int> id(m.captured(1).toInt(), m.captured(2).toInt());
            if (!out->contains(id) && out->size() < kMaxMaps)
                out->append(id);
        }
        tail = file.atEnd() ? QByteArray() : bytes.right(64);
    }
    return true;
}

bool PdfTextLayer::appendUpdate(const QString& path, const QList<Replacement>& replacements,
                                const QByteArray& trailer)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // The update's cross-reference section points back to the file's last one.
    const qint64 size = file.size();
    file.seek(qMax<qint64>(0, size - 1024));
    static const QRegularExpression startXref(QStringLiteral("startxref\\s+(\\d+)"));
    QRegularExpressionMatch last;
    const QString end = QString::fromLatin1(file.read(1024));
    for (auto it = startXref.globalMatch(end); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return false;
    const QByteArray previous = last.captured(1).toLatin1();

    QByteArray update = "\n";
    QList<qint64> offsets;
    for (const Replacement& r : replacements) {
        offsets.append(size + update.size());
        update += QByteArray::number(r.number) + ' ' + QByteArray::number(r.generation) +
                  " obj\n<< /Length " + QByteArray::number(r.data.size()) + " >>\nstream\n" +
                  r.data + "\nendstream\nendobj\n";
    }
    const qint64 xref = size + update.size();
    update += "xref\n";
    for (qsizetype i = 0; i < replacements.size(); ++i) {
        update += QByteArray::number(replacements[i].number) + " 1\n" +
                  QByteArray::number(offsets[i]).rightJustified(10, '0') + ' ' +
                  QByteArray::number(replacements[i].generation).rightJustified(5, '0') + " n \n";
    }
    update += "trailer\n<< " + trailer + " /Prev " + previous + " >>\nstartxref\n" +
              QByteArray::number(xref) + "\n%%EOF\n";
    file.seek(size);
    return file.write(update) == update.size() && file.flush();
}
