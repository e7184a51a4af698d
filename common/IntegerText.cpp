#include "common/IntegerText.h"

#include "common/TextTrim.h"

std::optional<qint64> IntegerText::parse(const QString& text, unsigned rules, qint64 min,
                                         qint64 max)
{
    QString t = text;
    if (rules & TrimBlanks)
        t = TextTrim::trimmed(t);
    if (rules & TrimSpaces)
        t = t.trimmed();
    bool ok = false;
    qint64 n = 0;
    if ((rules & DollarHex) && t.startsWith(QLatin1Char('$')))
        n = t.mid(1).toLongLong(&ok, 16);
    else if ((rules & ZeroXHex) && t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = t.mid(2).toLongLong(&ok, 16);
    else
        n = t.toLongLong(&ok, 10);
    if (!ok || n < min || n > max)
        return std::nullopt;
    return n;
}
