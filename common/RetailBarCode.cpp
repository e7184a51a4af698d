#include "common/RetailBarCode.h"

int RetailBarCode::checkDigit(const QString& digits, bool oddTimesThree)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const char16_t u = digits.at(i).unicode();
        if (u < u'0' || u > u'9')
            return -1;
        const bool odd = i % 2 == 0; // positions count from 1
        sum += (u - u'0') * ((odd == oddTimesThree) ? 3 : 1);
    }
    return (10 - sum % 10) % 10;
}

QString RetailBarCode::make(const QString& pluCode, TPluType type, QString* error)
{
    QString code = pluCode.trimmed();
    if (code.isEmpty() || code.size() >= 13)
        return code;
    code = code.size() >= 10 ? code.right(10) : code.rightJustified(10, QLatin1Char('0'));
    char typeDigit = '0';
    switch (type) {
    case TPluType::common:
        typeDigit = '0';
        break;
    case TPluType::reduce:
        typeDigit = '2';
        break;
    case TPluType::weight:
        typeDigit = '1';
        break;
    case TPluType::packet:
        typeDigit = '3';
        break;
    }
    const QString twelve = QStringLiteral("2") + QLatin1Char(typeDigit) + code;
    const int check = checkDigit(twelve, false);
    if (check < 0) {
        if (error)
            *error = QStringLiteral("The item code holds a character other than a digit: %1")
                         .arg(pluCode);
        return QString();
    }
    return twelve + QChar(u'0' + check);
}

bool RetailBarCode::isValid(const QString& barCode)
{
    if (barCode.isEmpty())
        return true;
    const qsizetype n = barCode.size();
    const int check = checkDigit(barCode.left(n - 1), n == 8 || n == 12);
    return check >= 0 && barCode.at(n - 1) == QChar(u'0' + check);
}
