#include "common/TextTrim.h"

namespace {

bool blank(QChar c)
{
    return c.unicode() <= u' ';
}

qsizetype firstKept(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && blank(text.at(start)))
        ++start;
    return start;
}

qsizetype endOfKept(const QString& text, qsizetype start)
{
    qsizetype end = text.size();
    while (end > start && blank(text.at(end - 1)))
        --end;
    return end;
}

} // namespace

QString TextTrim::trimmed(const QString& text)
{
    const qsizetype start = firstKept(text);
    return text.mid(start, endOfKept(text, start) - start);
}

QString TextTrim::leftTrimmed(const QString& text)
{
    return text.mid(firstKept(text));
}

QString TextTrim::rightTrimmed(const QString& text)
{
    return text.left(endOfKept(text, 0));
}

bool TextTrim::isBlank(const QString& text)
{
    return firstKept(text) == text.size();
}
