/*
 * Cuts script text into tokens, one for each call of next(), which skips blanks and comments and
 * lets the first character decide between number(), string(), a word or a symbol. All of them
 * share m_pos, which stands just behind the token once it is read. A token's position is its
 * offset in the text, and failures are thrown as ScriptError with such an offset. next() hands out
 * '<' as a plain symbol; a caller that expects a reference there calls reference() with the
 * position of the '<', which reads again from that point and moves m_pos behind the '>'.
 */
#include "report/script/ScriptLexer.h"

#include "report/script/ScriptError.h"

#include <cmath>

namespace {

// QChar tests by Unicode category, so accented and non-Latin letters can be part of names too.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

void ScriptLexer::skipSpace()
{
    while (m_pos < m_text.size()) {
        const QChar c = m_text.at(m_pos);
        if (c.isSpace()) {
            ++m_pos;
        } else if (c == QLatin1Char('/') && m_text.mid(m_pos, 2) == QLatin1String("//")) {
            const int end = m_text.indexOf(QLatin1Char('\n'), m_pos);
            m_pos = end < 0 ? m_text.size() : end + 1;
        } else if (c == QLatin1Char('(') && m_pos + 1 < m_text.size() &&
                   m_text.at(m_pos + 1) == QLatin1Char('*')) {
            // The search starts behind the "(*", so the star of "(*)" cannot close the comment it
            // has just opened. Comments do not nest: the first "*)" ends them.
            const int end = m_text.indexOf(QLatin1String("*)"), m_pos + 2);
            if (end < 0)
                throw ScriptError{m_pos, QStringLiteral("comment is not closed")};
            m_pos = end + 2;
        } else if (c == QLatin1Char('{')) {
            const int end = m_text.indexOf(QLatin1Char('}'), m_pos);
            if (end < 0)
                throw ScriptError{m_pos, QStringLiteral("comment is not closed")};
            m_pos = end + 1;
        } else {
            break;
        }
    }
}

ScriptLexer::Token ScriptLexer::next()
{
    skipSpace();
    Token t;
    // Taken after skipSpace(), so the position is that of the token and not of the blanks before
    // it. At the end of the text the token goes back with nothing but this position set.
    t.position = m_pos;
    if (m_pos >= m_text.size())
        return t;
    const QChar c = m_text.at(m_pos);
    if (c.isDigit() || (c == QLatin1Char('$') && m_pos + 1 < m_text.size() &&
                        isxdigit(m_text.at(m_pos + 1).toLatin1())))
        return number();
    // A '#' counts as a character code only before a digit or '$'; alone it ends in the
    // "unexpected character" error below.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') ||
        (c == QLatin1Char('#') && m_pos + 1 < m_text.size() &&
         (m_text.at(m_pos + 1).isDigit() || m_text.at(m_pos + 1) == QLatin1Char('$'))))
        return string();
    if (isIdentStart(c)) {
        // A '#' before a digit stays out of the name: x#13 gives the identifier x, then a string
        // token holding character 13.
        int end = m_pos + 1;
        while (end < m_text.size() && isIdentPart(m_text.at(end)))
            ++end;
        // Page#, Line#, TotalPages#
        if (end < m_text.size() && m_text.at(end) == QLatin1Char('#') &&
            !(end + 1 < m_text.size() && m_text.at(end + 1).isDigit()))
            ++end;
        t.text = m_text.mid(m_pos, end - m_pos);
        m_pos = end;
        // Word operators become symbols in lower case, so MOD and mod look the same to the caller,
        // while identifiers keep their spelling.
        const QString lower = t.text.toLower();
        static const QStringList words = {"div", "mod", "and", "or", "xor", "not", "shl", "shr"};
        if (words.contains(lower)) {
            t.type = Type::Symbol;
            t.text = lower;
        } else {
            t.type = Type::Identifier;
        }
        return t;
    }
    static const QStringList twoChar = {"<>", "<=", ">=", ":=", ".."};
    // Pairs must be tried before single characters, or ":=" would come out as ':' and '='.
    const QString two = m_text.mid(m_pos, 2);
    t.type = Type::Symbol;
    if (twoChar.contains(two)) {
        t.text = two;
        m_pos += 2;
        return t;
    }
    static const QString single = QStringLiteral("+-*/=<>()[],.;:");
    if (single.contains(c)) {
        t.text = c;
        ++m_pos;
        return t;
    }
    throw ScriptError{m_pos, QStringLiteral("unexpected character '%1'").arg(c)};
}

ScriptLexer::Token ScriptLexer::number()
{
    Token t;
    t.type = Type::Number;
    t.position = m_pos;
    if (m_text.at(m_pos) == QLatin1Char('$')) {
        int end = m_pos + 1;
        while (end < m_text.size() && isxdigit(m_text.at(end).toLatin1()))
            ++end;
        bool ok = false;
        // Read as unsigned so that all 64 bits can be written: $FFFFFFFFFFFFFFFF passes and
        // becomes -1 in the cast.
        const quint64 n = m_text.mid(m_pos + 1, end - m_pos - 1).toULongLong(&ok, 16);
        if (!ok)
            throw ScriptError{m_pos, QStringLiteral("hexadecimal number is too large")};
        t.value = ScriptValue::fromInteger(static_cast<qint64>(n));
        m_pos = end;
        return t;
    }
    int end = m_pos;
    while (end < m_text.size() && m_text.at(end).isDigit())
        ++end;
    bool isFloat = false;
    // "1." followed by a digit is a fraction; "1..2" or "x.1" are not ours to read.
    if (end + 1 < m_text.size() && m_text.at(end) == QLatin1Char('.') &&
        m_text.at(end + 1).isDigit()) {
        isFloat = true;
        ++end;
        while (end < m_text.size() && m_text.at(end).isDigit())
            ++end;
    }
    // The exponent is taken only when a digit follows the 'e' and its optional sign. "2e3" is the
    // float 2000, but "2e" gives the integer 2 and leaves e as the next token.
    if (end < m_text.size() && m_text.at(end).toLower() == QLatin1Char('e')) {
        int e = end + 1;
        if (e < m_text.size() &&
            (m_text.at(e) == QLatin1Char('+') || m_text.at(e) == QLatin1Char('-')))
            ++e;
        if (e < m_text.size() && m_text.at(e).isDigit()) {
            isFloat = true;
            end = e;
            while (end < m_text.size() && m_text.at(end).isDigit())
                ++end;
        }
    }
    const QString text = m_text.mid(m_pos, end - m_pos);
    bool ok = false;
    // An integer beyond the qint64 range leaves ok false and is read again as a double, so
    // 9223372036854775808 becomes a float instead of an error.
    if (!isFloat) {
        const qint64 n = text.toLongLong(&ok);
        if (ok)
            t.value = ScriptValue::fromInteger(n);
    }
    if (!ok) {
        const double f = text.toDouble(&ok);
        if (!ok || !std::isfinite(f))
            throw ScriptError{m_pos, QStringLiteral("'%1' is no valid number").arg(text)};
        t.value = ScriptValue::fromFloat(f);
    }
    m_pos = end;
    return t;
}

// Joins touching single-quoted pieces and character codes into one token: 'a'#65'b' gives aAb. A
// blank between pieces ends the token.
ScriptLexer::Token ScriptLexer::string()
{
    Token t;
    t.type = Type::String;
    t.position = m_pos;
    QString s;
    bool any = false;
    while (m_pos < m_text.size()) {
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            if (any && c == QLatin1Char('"'))
                break; // "a" "b" are two tokens
            const int start = m_pos;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    throw ScriptError{start, QStringLiteral("string is not closed")};
                // A doubled quote stands for one quote inside the text: 'it''s' gives it's, and ''
                // alone gives an empty string.
                if (m_text.at(m_pos) == c) {
                    if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == c) {
                        s += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_text.at(m_pos++);
            }
            // A double-quoted piece is always a whole token, so the flag is never true for a
            // joined string.
            t.doubleQuoted = c == QLatin1Char('"');
            any = true;
            if (t.doubleQuoted)
                break;
        } else if (c == QLatin1Char('#') && m_pos + 1 < m_text.size() &&
                   (m_text.at(m_pos + 1).isDigit() || m_text.at(m_pos + 1) == QLatin1Char('$'))) {
            const int start = m_pos;
            int end = m_pos + 1;
            const bool hex = m_text.at(end) == QLatin1Char('$');
            if (hex)
                ++end;
            while (end < m_text.size() &&
                   (hex ? isxdigit(m_text.at(end).toLatin1()) : m_text.at(end).isDigit()))
                ++end;
            bool ok = false;
            // Skips "#$" or "#" before converting. "#$" without digits leaves an empty text, which
            // fails to convert and is reported below.
            const uint code = m_text.mid(start + (hex ? 2 : 1), end - start - (hex ? 2 : 1))
                                  .toUInt(&ok, hex ? 16 : 10);
            if (!ok || code > 0x10FFFF)
                throw ScriptError{start, QStringLiteral("invalid character code")};
            // Codes above 0xFFFF are stored as a surrogate pair, so #$1F600 adds two QChars to the
            // string.
            s += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            m_pos = end;
            any = true;
            t.doubleQuoted = false;
        } else {
            break;
        }
    }
    t.value = ScriptValue::fromString(s);
    return t;
}

ScriptLexer::Token ScriptLexer::reference(int position)
{
    Token t;
    t.type = Type::Reference;
    t.position = position;
    int i = position + 1;
    bool inQuote = false;
    while (i < m_text.size()) {
        const QChar c = m_text.at(i);
        // A '>' between double quotes belongs to the name: <T."a>b"> gives T."a>b", quotes
        // included. An unclosed quote hides the final '>' and ends in the error below.
        if (c == QLatin1Char('"'))
            inQuote = !inQuote;
        else if (c == QLatin1Char('>') && !inQuote)
            break;
        ++i;
    }
    if (i >= m_text.size())
        throw ScriptError{position, QStringLiteral("'<' without its closing '>'")};
    t.text = m_text.mid(position + 1, i - position - 1);
    m_pos = i + 1;
    return t;
}
