#include "plugins/label/TUpperNum.h"

#include <QStringList>

#include <cfenv>
#include <cmath>

qint64 TUpperNum::ToFen(double number)
{
    // The product in extended precision is exact (53 + 7 bits), so 1.005, stored just
    // below 1.005, stays below 100.5 fen instead of being rounded up by the multiply.
    const long double product = static_cast<long double>(number) * 100.0L;
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long long fen = std::llrintl(product);
    std::fesetround(previous);
    return fen;
}

bool TUpperNum::Convert(double number, QString* words, QString* error)
{
    if (!std::isfinite(number)) {
        *error = QStringLiteral("UpperNum: 金额不是有效数字");
        return false;
    }
    // Checked before rounding: llrintl has no defined result beyond 64 bits.
    if (std::fabs(number) > 1e14) {
        *error = QStringLiteral("UpperNum: 金额超出范围：%1").arg(number, 0, 'f', 2);
        return false;
    }
    const qint64 fen = ToFen(number);
    if (fen < 0) {
        *error = QStringLiteral("UpperNum: 负数金额无法转换：%1").arg(number, 0, 'f', 2);
        return false;
    }
    if (fen > MaxFen) {
        *error = QStringLiteral("UpperNum: 金额超出范围：%1").arg(number, 0, 'f', 2);
        return false;
    }

    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("万仟佰拾亿仟佰拾万仟佰拾元角分");
    const QString field = QString::number(fen).rightJustified(15, QLatin1Char(' '));
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == QLatin1Char(' '))
            continue;
        text += numerals.at(field.at(i).digitValue());
        text += units.at(i);
    }

    // Order matters: the later pairs tidy what the earlier ones leave behind.
    static const char16_t* const pairs[][2] = {
        {u"零元", u"元"}, {u"零拾", u"零"}, {u"零佰", u"零"},   {u"零仟", u"零"}, {u"零万", u"万"},
        {u"零亿", u"亿"}, {u"亿万", u"亿"}, {u"零零零", u"零"}, {u"零零", u"零"}, {u"零万", u"万"},
        {u"零亿", u"亿"}, {u"亿万", u"亿"}, {u"零元", u"元"},
    };
    for (const auto& pair : pairs)
        text.replace(QString::fromUtf16(pair[0]), QString::fromUtf16(pair[1]));

    if (text.contains(QStringLiteral("零分")))
        text.replace(QStringLiteral("零角"), QStringLiteral("整"));
    else
        text.replace(QStringLiteral("零角"), QStringLiteral("零"));
    text.remove(QStringLiteral("零分"));
    *words = text;
    return true;
}
