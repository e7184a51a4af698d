#include "report/render/PdfTextLayer.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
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
    const QByteArray file = QFile::encodeName(path);
    const QByteArray temporary = file + ".mend";
    if (!mayNameRadicals(path))
        return true;
    try {
        QPDF pdf;
        pdf.processFile(file.constData());
        bool changed = false;
        for (QPDFObjectHandle& object : pdf.getAllObjects()) {
            if (!object.isDictionary() || !object.hasKey("/ToUnicode"))
                continue;
            QPDFObjectHandle map = object.getKey("/ToUnicode");
            if (!map.isStream())
                continue;
            const auto data = map.getStreamData(qpdf_dl_generalized);
            const QByteArray text(reinterpret_cast<const char*>(data->getBuffer()),
                                  qsizetype(data->getSize()));
            QByteArray mended;
            if (!mendCMap(text, &mended))
                continue;
            map.replaceStreamData(mended.toStdString(), QPDFObjectHandle::newNull(),
                                  QPDFObjectHandle::newNull());
            changed = true;
        }
        if (!changed)
            return true;
        QPDFWriter writer(pdf, temporary.constData());
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.write();
    } catch (const std::exception& e) {
        std::remove(temporary.constData());
        if (error)
            *error = QStringLiteral("无法修正%1中的文字：%2")
                         .arg(path, QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (std::rename(temporary.constData(), file.constData()) != 0) {
        std::remove(temporary.constData());
        if (error)
            *error = QStringLiteral("无法写入%1").arg(path);
        return false;
    }
    return true;
}
