#pragma once

#include <QChar>
#include <QList>
#include <QString>

// Splits a memo text into plain text and the expressions between the delimiters.
// Quotes inside an expression hide delimiters; nested opening and closing delimiters
// balance; an inline format ("#n%2.2f", "#d dd.mm.yyyy", "#b否,是") at the end of an
// expression is taken off it. An opening delimiter without its closing one, and an
// empty expression, stay plain text.
class TemplateScanner
{
public:
    struct Segment
    {
        bool isExpression = false;
        QString text;     // plain text, or the expression without delimiters and format
        QString source;   // as written, delimiters included
        QChar formatKind; // 'n', 'd', 'b' or null
        QString format;   // inline format string
    };

    // delimiters as "[,]"; anything unusable falls back to "[" and "]".
    static QList<Segment> split(const QString& text, const QString& delimiters);
    // Separates "expr #n%2.2f" into the expression and its inline format.
    static void splitFormat(const QString& expression, QString* body, QChar* kind, QString* format);
};
