#include "report/render/PdfTextLayer.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <exception>

namespace {

// The unified ideograph a radical decomposes to, or the code unit itself.
ushort ideograph(ushort unit)
{
    if (unit < 0x2E80 || unit > 0x2FDF)
        return unit;
    const QString d = QChar(unit).decomposition();
    return d.size() == 1 ? d.front().unicode() : unit;
}

// Each 4-hex-digit code unit of a destination token mapped; true when one changed.
bool mendHex(QByteArray* hex)
{
    bool changed = false;
    for (qsizetype i = 0; i + 4 <= hex->size(); i += 4) {
        bool ok = false;
        const ushort unit = ushort(hex->mid(i, 4).toUInt(&ok, 16));
        const ushort mapped = ok ? ideograph(unit) : unit;
        if (mapped != unit) {
            hex->replace(i, 4, QByteArray::number(mapped, 16).toUpper().rightJustified(4, '0'));
            changed = true;
        }
    }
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
                const ushort unit = ushort(first + i);
                lineChanged = lineChanged || ideograph(unit) != unit;
                list += hexToken(ideograph(unit)) + ' ';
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
