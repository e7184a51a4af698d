#include "common/NarrowCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// GBK keeps ASCII as it is; plain ASCII text (most settings files) never starts the converter,
// whose tables cost megabytes of memory.
bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool isAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

namespace NarrowCodePage {

QByteArray encode(const QString& text)
{
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder whole("GBK", QStringConverter::Flag::Stateless);
    QByteArray out = whole.encode(text);
    if (!whole.hasError() && decode(out) == text)
        return out;

    // Some character has no GBK form: encode one character at a time so each such
    // character becomes exactly one '?', whatever the converter would substitute.
    out.clear();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < n) ? 2 : 1;
        const QString ch = text.mid(i, len);
        QStringEncoder one("GBK", QStringConverter::Flag::Stateless);
        const QByteArray bytes = one.encode(ch);
        out.append(!one.hasError() && decode(bytes) == ch ? bytes : QByteArray("?"));
        i += len;
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace NarrowCodePage
