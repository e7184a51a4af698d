#include "report/script/TemplateScanner.h"

namespace {

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

// Follows quoted text one character at a time: true while c opens, lies inside or closes a
// quoted part, which the scanners step over.
bool inQuotes(QChar c, QChar* quote)
{
    if (!quote->isNull()) {
        if (c == *quote)
            *quote = QChar();
        return true;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        *quote = c;
        return true;
    }
    return false;
}

// End of the expression that starts at from (after the opening delimiter): index of the
// closing delimiter, or -1.
int findClose(const QString& text, int from, const QString& open, const QString& close)
{
    int depth = 1;
    QChar quote;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes(c, &quote))
            continue;
        const QStringView rest = QStringView(text).mid(i);
        if (rest.startsWith(close)) {
            if (--depth == 0)
                return i;
            i += close.size() - 1;
        } else if (open != close && rest.startsWith(open)) {
            ++depth;
            i += open.size() - 1;
        }
    }
    return -1;
}

} // namespace

void TemplateScanner::splitFormat(const QString& expression, QString* body, QChar* kind,
                                  QString* format)
{
    *body = expression;
    *kind = QChar();
    format->clear();
    QChar quote;
    for (int i = 0; i + 1 < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (inQuotes(c, &quote))
            continue;
        if (c == QLatin1Char('<')) {
            // <Page#> and <Source."Field#"> are references, not formats. Names are short:
            // looking further would make a text full of '<' quadratic.
            constexpr int longestReference = 256;
            const QStringView candidate = QStringView(expression).mid(i, longestReference);
            const int end = int(candidate.indexOf(QLatin1Char('>')));
            if (end > 0 && candidate.left(end).count(QLatin1Char('"')) % 2 == 0 &&
                !candidate.mid(1, end - 1).contains(QLatin1Char(' ')))
                i += end;
        } else if (c == QLatin1Char('#') && (i == 0 || !isIdentChar(expression.at(i - 1)))) {
            const QChar k = expression.at(i + 1).toLower();
            if (k == QLatin1Char('n') || k == QLatin1Char('d') || k == QLatin1Char('b')) {
                *body = expression.left(i).trimmed();
                *kind = k;
                *format = expression.mid(i + 2);
                return;
            }
        }
    }
}

QList<TemplateScanner::Segment> TemplateScanner::split(const QString& text,
                                                       const QString& delimiters)
{
    QString open = QStringLiteral("[");
    QString close = QStringLiteral("]");
    const int comma = delimiters.indexOf(QLatin1Char(','));
    if (comma > 0 && comma < delimiters.size() - 1) {
        open = delimiters.left(comma);
        close = delimiters.mid(comma + 1);
    }
    QList<Segment> segments;
    auto addText = [&segments](const QString& t) {
        if (t.isEmpty())
            return;
        if (!segments.isEmpty() && !segments.last().isExpression) {
            segments.last().text += t;
            segments.last().source += t;
        } else {
            Segment s;
            s.text = t;
            s.source = t;
            segments << s;
        }
    };
    int pos = 0;
    while (pos < text.size()) {
        const int start = text.indexOf(open, pos);
        if (start < 0)
            break;
        const int end = findClose(text, start + open.size(), open, close);
        if (end < 0)
            break;
        addText(text.mid(pos, start - pos));
        Segment s;
        s.source = text.mid(start, end + close.size() - start);
        splitFormat(text.mid(start + open.size(), end - start - open.size()), &s.text,
                    &s.formatKind, &s.format);
        if (s.text.trimmed().isEmpty()) {
            addText(s.source);
        } else {
            s.isExpression = true;
            segments << s;
        }
        pos = end + close.size();
    }
    addText(text.mid(pos));
    return segments;
}
