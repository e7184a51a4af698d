#include "host/TokenBlanker.h"

#include <nlohmann/json.hpp>

namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Index after the comment that starts at i, or i when none starts there.
qsizetype skipComment(const QString& s, qsizetype i)
{
    if (i + 1 >= s.size() || s.at(i) != u'/')
        return i;
    if (s.at(i + 1) == u'/') {
        const qsizetype end = s.indexOf(u'\n', i + 2);
        return end < 0 ? s.size() : end + 1;
    }
    if (s.at(i + 1) == u'*') {
        const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? s.size() : end + 2;
    }
    return i;
}

qsizetype skipBlanks(const QString& s, qsizetype i)
{
    while (i < s.size()) {
        if (isSpace(s.at(i))) {
            ++i;
            continue;
        }
        const qsizetype next = skipComment(s, i);
        if (next == i)
            break;
        i = next;
    }
    return i;
}

// Index of the closing quote of the string opening at start, or the text's size.
qsizetype stringEnd(const QString& s, qsizetype start)
{
    qsizetype i = start + 1;
    while (i < s.size()) {
        if (s.at(i) == u'\\')
            i += 2;
        else if (s.at(i) == u'"')
            return i;
        else
            ++i;
    }
    return s.size();
}

// The name as the parser reads it, escapes decoded ("tok\u0065n" is "token" too).
bool namesToken(QStringView quoted)
{
    if (!quoted.contains(u'\\'))
        return quoted == u"\"token\"";
    const nlohmann::json name =
        nlohmann::json::parse(quoted.toUtf8().toStdString(), nullptr, false);
    return name.is_string() && name.get<std::string>() == "token";
}

bool isStructural(QChar c)
{
    return c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u':' || c == u',' || c == u'"';
}

// One space per character, a surrogate pair being one character.
void appendBlanks(QString& out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(u' ');
    }
}

} // namespace

QString TokenBlanker::blank(const QString& json)
{
    QString out;
    out.reserve(json.size());
    qsizetype depth = 0;
    qsizetype secretAt = -1; // depth of the container that is a token's value
    bool valueIsSecret = false;
    qsizetype i = 0;
    while (i < json.size()) {
        const QChar c = json.at(i);
        const bool inSecret = secretAt >= 0 && depth > secretAt;
        const qsizetype afterComment = skipComment(json, i);
        if (afterComment != i) {
            out.append(QStringView(json).mid(i, afterComment - i));
            i = afterComment;
            continue;
        }
        if (c == u'"') {
            const qsizetype end = stringEnd(json, i);
            const qsizetype next = end < json.size() ? end + 1 : end;
            const qsizetype after = skipBlanks(json, next);
            const bool isName = after < json.size() && json.at(after) == u':';
            const QStringView content = QStringView(json).mid(i + 1, end - i - 1);
            out.append(u'"');
            if (isName) {
                out.append(content);
                if (!inSecret && namesToken(QStringView(json).mid(i, next - i)))
                    valueIsSecret = true;
            } else {
                if (valueIsSecret || inSecret)
                    appendBlanks(out, content);
                else
                    out.append(content);
                valueIsSecret = false;
            }
            if (end < json.size())
                out.append(u'"');
            i = next;
            continue;
        }
        if (isSpace(c) || c == u':') {
            out.append(c);
            ++i;
            continue;
        }
        if (c == u',') {
            valueIsSecret = false;
        } else if (c == u'{' || c == u'[') {
            if (valueIsSecret && secretAt < 0)
                secretAt = depth;
            valueIsSecret = false;
            ++depth;
        } else if (c == u'}' || c == u']') {
            depth = qMax<qsizetype>(0, depth - 1);
            if (secretAt >= 0 && depth <= secretAt)
                secretAt = -1;
        } else {
            // A number, true, false, null or stray text: up to the next blank or punctuation.
            qsizetype end = i + 1;
            while (end < json.size() && !isSpace(json.at(end)) && !isStructural(json.at(end)) &&
                   skipComment(json, end) == end)
                ++end;
            const QStringView literal = QStringView(json).mid(i, end - i);
            if (valueIsSecret || inSecret)
                appendBlanks(out, literal);
            else
                out.append(literal);
            valueIsSecret = false;
            i = end;
            continue;
        }
        out.append(c);
        ++i;
    }
    return out;
}
