#include "common/TUString.h"
#include "common/Settings.h"

#include "common/DateText.h"
#include "common/IniFile.h"
#include "common/TUDesCrypt.h"
#include "common/TUNumeric.h"
#include "common/TUSystem.h"
#include "common/TextTrim.h"

#include <cmath>

const QString TUString::CipherKeySection = Settings::sectionOf(Settings::CipherKey);
const QString TUString::CipherKeyName = Settings::nameOf(Settings::CipherKey);

QString TUString::LeftString(const QString& sStr, const QString& sSubStr)
{
    const qsizetype at = sSubStr.isEmpty() ? -1 : sStr.indexOf(sSubStr);
    return at < 0 ? sStr : sStr.left(at);
}

QString TUString::GetString(const QVariant& pVar)
{
    return pVar.typeId() == QMetaType::QString ? pVar.toString() : QString();
}

QString TUString::FillString(const QString& pStr, int pLen, QChar pFillChar,
                             const QString& pFillMode)
{
    const QString mode = pFillMode.toUpper();
    if (mode == QLatin1String("L"))
        return pStr.leftJustified(qMax(pLen, 0), pFillChar, true);
    if (mode == QLatin1String("R"))
        return pStr.size() >= pLen ? pStr.left(qMax(pLen, 0))
                                   : pStr.rightJustified(pLen, pFillChar);
    return pStr;
}

QString TUString::FillLeftString(const QString& pStr, int pLen, QChar pFillChar)
{
    return FillString(pStr, pLen, pFillChar, QStringLiteral("L"));
}

QString TUString::FillRightString(const QString& pStr, int pLen, QChar pFillChar)
{
    return FillString(pStr, pLen, pFillChar, QStringLiteral("R"));
}

QString TUString::SplitStr(const QString& sSourceStr, const QString& sSplitStr, QChar cLeftOrRight)
{
    const qsizetype at = sSplitStr.isEmpty() ? -1 : sSourceStr.indexOf(sSplitStr);
    if (cLeftOrRight == QLatin1Char('L'))
        return at < 0 ? sSourceStr : sSourceStr.left(at);
    if (cLeftOrRight == QLatin1Char('R'))
        return at < 0 ? QString() : sSourceStr.mid(at + sSplitStr.size());
    return QString();
}

QString TUString::RightString(const QString& sStr, const QString& sSubStr)
{
    return SplitStr(sStr, sSubStr, QLatin1Char('R'));
}

QString TUString::RightLastString(const QString& sStr, const QString& sSubStr)
{
    const qsizetype at = sSubStr.isEmpty() ? -1 : sStr.lastIndexOf(sSubStr);
    return at < 0 ? QString() : sStr.mid(at + sSubStr.size());
}

QString TUString::CWeek()
{
    static const QString names[] = {
        QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
        QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
        QStringLiteral("星期日"),
    };
    return names[QDate::currentDate().dayOfWeek() - 1];
}

QString TUString::EWeek()
{
    static const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return QString::fromLatin1(names[QDate::currentDate().dayOfWeek() - 1]);
}

QString TUString::GetCapital(double rSmall, QString* error)
{
    auto refuse = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QString();
    };
    if (std::isnan(rSmall))
        return refuse(QStringLiteral("The amount is not a number"));
    const double rounded = TUNumeric::Round(rSmall, 2);
    if (rounded < 0)
        return refuse(QStringLiteral("Negative amounts have no capitals: %1").arg(rSmall));
    if (rounded >= 1e12)
        return refuse(QStringLiteral("Amounts of 10^12 or more have no capitals: %1").arg(rSmall));

    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("分角元拾佰千万拾佰千亿十佰千");
    // Adding 0.0 turns -0.0 into 0.0, which prints without a sign.
    const QString text = QString::number(rounded + 0.0, 'f', 2);
    QString result;
    int n = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.'))
            continue;
        const int digit = c.digitValue();
        if (digit < 0 || n >= units.size())
            return refuse(QStringLiteral("Unexpected amount text %1").arg(text));
        result.prepend(units.at(n));
        result.prepend(digits.at(digit));
        ++n;
    }
    return result;
}

QString TUString::FmtDate(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TUString::FmtTime(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString TUString::GetDateString(int ThisYear, int ThisMonth, int ThisDay)
{
    return QStringLiteral("%1-%2-%3")
        .arg(ThisYear, 4, 10, QLatin1Char('0'))
        .arg(ThisMonth, 2, 10, QLatin1Char('0'))
        .arg(ThisDay, 2, 10, QLatin1Char('0'));
}

QString TUString::Year(const QDate& ThisDate)
{
    return QString::number(ThisDate.year());
}

QString TUString::Month(const QDate& ThisDate)
{
    return QStringLiteral("%1").arg(ThisDate.month(), 2, 10, QLatin1Char('0'));
}

QString TUString::Day(const QDate& ThisDate)
{
    return QStringLiteral("%1").arg(ThisDate.day(), 2, 10, QLatin1Char('0'));
}

QString TUString::StripEndChars(const QString& pStr, QChar ch)
{
    qsizetype end = pStr.size();
    while (end > 0 && pStr.at(end - 1) == ch)
        --end;
    return pStr.left(end);
}

QString TUString::StripFrontChars(const QString& pStr, QChar ch)
{
    qsizetype begin = 0;
    while (begin < pStr.size() && pStr.at(begin) == ch)
        ++begin;
    return pStr.mid(begin);
}

QString TUString::CutSpace(const QString& pStr)
{
    return TextTrim::trimmed(pStr).remove(QLatin1Char(' '));
}

QString TUString::CutChar(const QString& pStr, const QString& pCutChar)
{
    QString out;
    out.reserve(pStr.size());
    for (const QChar c : pStr) {
        if (!pCutChar.contains(c))
            out.append(c);
    }
    return out;
}

QString TUString::LeaveChar(const QString& pStr, const QString& pLeaveChar)
{
    QString out;
    out.reserve(pStr.size());
    for (const QChar c : pStr) {
        if (pLeaveChar.contains(c))
            out.append(c);
    }
    return out;
}

QString TUString::LeaveNumber(const QString& pStr)
{
    return LeaveChar(pStr, QStringLiteral("-.Ee0123456789"));
}

QString TUString::StripFirstWord(const QString& pStr)
{
    const qsizetype at = pStr.indexOf(QLatin1Char(' '));
    return at < 0 ? pStr : pStr.mid(at + 1);
}

QString TUString::RemoveFirstWord(QString& pStr)
{
    const qsizetype at = pStr.indexOf(QLatin1Char(' '));
    QString word;
    if (at < 0) {
        word = pStr.trimmed();
        pStr.clear();
    } else {
        word = pStr.left(at).trimmed();
        pStr = pStr.mid(at + 1);
    }
    return word;
}

bool TUString::StrParsing(const QString& pStr, QStringList& pStrs)
{
    pStrs = pStr.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return true;
}

bool TUString::StrToStrList(const QString& pStr, QChar pSplit, QStringList& pStrs)
{
    pStrs = pStr.split(pSplit, Qt::SkipEmptyParts);
    return true;
}

QString TUString::Replace(const QString& pStr, const QString& pStr1, const QString& pStr2,
                          bool blCaseSensitive)
{
    if (pStr1.isEmpty())
        return pStr;
    QString out = pStr;
    return out.replace(pStr1, pStr2, blCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

QString TUString::StrLeft(const QString& pStr, int iCount)
{
    return pStr.left(qMax(iCount, 0));
}

QString TUString::StrRight(const QString& pStr, int iCount)
{
    return pStr.right(qMax(iCount, 0));
}

bool TUString::HaveErrChar(const QString& pStr)
{
    for (const QChar c : pStr) {
        const char16_t u = c.unicode();
        const bool plain =
            (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!plain)
            return true;
    }
    return false;
}

bool TUString::HaveErrCharEx(const QString& pStr, const QString& pExChar)
{
    static const QString errChars = QStringLiteral("+ -'*|=,{};");
    for (const QChar c : pStr) {
        if (errChars.contains(c) && !pExChar.contains(c))
            return true;
    }
    return false;
}

QString TUString::StrListToStrs(const QStringList& pStrs)
{
    QStringList quoted;
    quoted.reserve(pStrs.size());
    for (QString entry : pStrs)
        quoted.append(QLatin1Char('\'') + entry.replace(QLatin1Char('\''), QLatin1String("''")) +
                      QLatin1Char('\''));
    return quoted.join(QLatin1Char(','));
}

void TUString::StrToArrOfChar(const QString& pStr, std::span<QChar> pArrOfCHar)
{
    for (size_t i = 0; i < pArrOfCHar.size(); ++i)
        pArrOfCHar[i] =
            i < static_cast<size_t>(pStr.size()) ? pStr.at(static_cast<qsizetype>(i)) : QChar(0);
}

namespace {

// Distinguishes a missing entry from an empty key: no line of an ini file can hold "\n".
const QString missingKey = QStringLiteral("\n");

bool cipherKey(QString* key, QString* error)
{
    const Settings settings;
    *key = settings.text(Settings::CipherKey, missingKey);
    if (*key != missingKey)
        return true;
    if (error)
        *error = QStringLiteral("The text-cipher key is not configured: set %1 in section [%2] "
                                "of %3")
                     .arg(TUString::CipherKeyName, TUString::CipherKeySection, settings.fileName());
    return false;
}

} // namespace

QString TUString::EnCrypt(const QString& aStr, QString* error)
{
    QString key;
    if (!cipherKey(&key, error))
        return QString();
    return TUDesCrypt().EnCrypt(aStr, key);
}

QString TUString::DeCrypt(const QString& aStr, QString* error)
{
    QString key;
    if (!cipherKey(&key, error))
        return QString();
    return TUDesCrypt().DeCrypt(aStr, key);
}
