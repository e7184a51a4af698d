#include "report/script/PrintfFormatter.h"

#include "report/script/FloatFormatter.h"
#include "report/script/TextBound.h"

#include <cmath>

namespace {

struct Directive
{
    int index = -1;
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

class Reader
{
public:
    Reader(const QString& format, const QList<ScriptValue>& args, const FormatSettings& settings)
        : m_format(format), m_args(args), m_settings(settings)
    {
    }

    bool run(QString* result, QString* error)
    {
        QString out;
        int i = 0;
        while (i < m_format.size()) {
            const QChar c = m_format.at(i);
            if (!TextBound::fits(out.size() + 1)) {
                fail(TextBound::tooLong());
                break;
            }
            if (c != QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
            if (i + 1 < m_format.size() && m_format.at(i + 1) == QLatin1Char('%')) {
                out += c;
                i += 2;
                continue;
            }
            const int start = i;
            Directive d;
            if (!parse(&i, &d) || !apply(d, &out)) {
                if (error) {
                    *error = QStringLiteral("Format \"%1\", directive at position %2: %3")
                                 .arg(shortFormat())
                                 .arg(start + 1)
                                 .arg(m_reason);
                }
                return false;
            }
        }
        if (!m_reason.isEmpty()) {
            if (error)
                *error = QStringLiteral("Format \"%1\": %2").arg(shortFormat(), m_reason);
            return false;
        }
        *result = out;
        return true;
    }

private:
    // A format of a million characters is not repeated in full in a message.
    QString shortFormat() const
    {
        return m_format.size() <= 80 ? m_format : m_format.left(80) + QStringLiteral("…");
    }

    bool fail(const QString& reason)
    {
        m_reason = reason;
        return false;
    }

    // A number written in the directive or '*' taking it from the arguments.
    bool number(int* i, int* value)
    {
        if (*i < m_format.size() && m_format.at(*i) == QLatin1Char('*')) {
            ++*i;
            ScriptValue v;
            if (!next(&v))
                return false;
            bool ok = false;
            // Held to the bound of written widths: a width from the data must not ask for
            // gigabytes of padding.
            *value = static_cast<int>(qBound(qint64(-9999), v.toInteger(&ok), qint64(9999)));
            return ok || fail(QStringLiteral("'*' needs an integer argument"));
        }
        int n = 0;
        bool any = false;
        while (*i < m_format.size() && m_format.at(*i).isDigit()) {
            n = qMin(n * 10 + m_format.at(*i).digitValue(), 9999);
            any = true;
            ++*i;
        }
        if (any)
            *value = n;
        return true;
    }

    bool parse(int* i, Directive* d)
    {
        ++*i; // '%'
        int j = *i;
        while (j < m_format.size() && m_format.at(j).isDigit())
            ++j;
        if (j < m_format.size() && m_format.at(j) == QLatin1Char(':')) {
            m_argIndex = j > *i ? qMin(m_format.mid(*i, j - *i).toInt(), 9999) : 0;
            *i = j + 1;
        }
        if (*i < m_format.size() && m_format.at(*i) == QLatin1Char('-')) {
            d->left = true;
            ++*i;
        }
        if (!number(i, &d->width))
            return false;
        if (*i < m_format.size() && m_format.at(*i) == QLatin1Char('.')) {
            ++*i;
            d->precision = 0;
            if (!number(i, &d->precision))
                return false;
        }
        if (*i >= m_format.size())
            return fail(QStringLiteral("the directive has no type"));
        d->type = m_format.at(*i).toLower();
        ++*i;
        return true;
    }

    bool next(ScriptValue* value)
    {
        if (m_argIndex >= m_args.size())
            return fail(QStringLiteral("not enough arguments"));
        *value = m_args.at(m_argIndex++);
        return true;
    }

    bool integerOf(const ScriptValue& v, qint64* n)
    {
        bool ok = false;
        *n = v.toInteger(&ok);
        return ok || fail(QStringLiteral("'%1' is no integer").arg(v.toString(m_settings)));
    }

    bool floatOf(const ScriptValue& v, double* f)
    {
        bool ok = false;
        *f = v.toFloat(&ok);
        return ok || fail(QStringLiteral("'%1' is no number").arg(v.toString(m_settings)));
    }

    bool apply(const Directive& d, QString* out)
    {
        ScriptValue v;
        if (!next(&v))
            return false;
        QString text;
        const ushort type = d.type.unicode();
        if (type == 'd' || type == 'u' || type == 'x') {
            qint64 n = 0;
            if (!integerOf(v, &n))
                return false;
            if (type == 'u' && n < 0)
                return fail(QStringLiteral("%u needs a number not below zero"));
            QString digits = type == 'x' ? QString::number(static_cast<quint64>(n), 16).toUpper()
                                         : QString::number(n < 0 ? -static_cast<quint64>(n)
                                                                 : static_cast<quint64>(n));
            while (digits.size() < d.precision)
                digits.prepend(QLatin1Char('0'));
            text = (n < 0 && type != 'x') ? QLatin1Char('-') + digits : digits;
        } else if (type == 'e' || type == 'f' || type == 'g' || type == 'n' || type == 'm') {
            double f = 0;
            if (!floatOf(v, &f))
                return false;
            switch (type) {
            case 'e':
                text =
                    FloatFormatter::scientific(f, d.precision < 0 ? 15 : d.precision, m_settings);
                break;
            case 'f':
                text =
                    FloatFormatter::fixed(f, d.precision < 0 ? 2 : d.precision, false, m_settings);
                break;
            case 'g':
                text = FloatFormatter::general(f, d.precision < 0 ? 15 : d.precision, m_settings);
                break;
            case 'n':
                text =
                    FloatFormatter::fixed(f, d.precision < 0 ? 2 : d.precision, true, m_settings);
                break;
            default:
                text = FloatFormatter::money(
                    f, d.precision < 0 ? m_settings.currencyDecimals : d.precision, m_settings);
                break;
            }
        } else if (type == 's') {
            text = v.toString(m_settings);
            if (d.precision >= 0)
                text.truncate(d.precision);
        } else {
            return fail(QStringLiteral("unknown directive type '%1'").arg(d.type));
        }
        // Arguments may be used again and again ("%0:s%0:s…"): the result is checked before
        // it grows.
        if (!TextBound::fits(out->size() + qMax<qsizetype>(text.size(), d.width)))
            return fail(TextBound::tooLong());
        if (d.width > text.size())
            text = d.left ? text.leftJustified(d.width) : text.rightJustified(d.width);
        *out += text;
        return true;
    }

    const QString& m_format;
    const QList<ScriptValue>& m_args;
    const FormatSettings& m_settings;
    int m_argIndex = 0;
    QString m_reason;
};

} // namespace

bool PrintfFormatter::format(const QString& format, const QList<ScriptValue>& args,
                             const FormatSettings& settings, QString* result, QString* error)
{
    return Reader(format, args, settings).run(result, error);
}
