#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <span>

// String operations. Stateless; reached through the shared instance UString.
// Positions count characters from 1 where an operation speaks of positions.
class TUString
{
public:
    // The part of sStr before the first occurrence of sSubStr; all of sStr when absent.
    static QString LeftString(const QString& sStr, const QString& sSubStr);

    // The variant's text when it holds a text, else empty.
    static QString GetString(const QVariant& pVar);

    // Mode "L" (either case): pStr then pFillChar up to pLen characters; "R": the fill in
    // front; any other mode: pStr unchanged. In "L" and "R" a longer text keeps its first
    // pLen characters.
    static QString FillString(const QString& pStr, int pLen, QChar pFillChar,
                              const QString& pFillMode);
    static QString FillLeftString(const QString& pStr, int pLen, QChar pFillChar);
    static QString FillRightString(const QString& pStr, int pLen, QChar pFillChar);

    // 'L': the text before the first sSplitStr (all of it when absent); 'R': the text after
    // it (empty when absent); any other letter: empty.
    static QString SplitStr(const QString& sSourceStr, const QString& sSplitStr,
                            QChar cLeftOrRight);
    static QString RightString(const QString& sStr, const QString& sSubStr);
    // The text after the last occurrence; empty when there is none.
    static QString RightLastString(const QString& sStr, const QString& sSubStr);

    // Today's weekday: "星期日" ... "星期六" / "Sun" ... "Sat".
    static QString CWeek();
    static QString EWeek();

    // The amount in Chinese financial capitals, digit by digit with every zero kept
    // (100 gives 壹佰零拾零元零角零分), after rounding to two decimals half away from zero.
    // Amounts below 0, of 10^12 or more (no unit exists for them) and NaN are refused:
    // the result is empty and error receives the reason.
    static QString GetCapital(double rSmall, QString* error = nullptr);

    // "YYYY-MM-DD" / "HH:MM:SS" (24-hour).
    static QString FmtDate(const QDate& date);
    static QString FmtDate(const QDateTime& dateTime) { return FmtDate(dateTime.date()); }
    static QString FmtTime(const QTime& time);
    static QString FmtTime(const QDateTime& dateTime) { return FmtTime(dateTime.time()); }
    static QString GetDateString(int ThisYear, int ThisMonth, int ThisDay);
    // From a "YYYY-MM-DD" text: characters 1-4 / 6-7 / 9-10.
    static QString Year(const QString& ThisDate) { return ThisDate.mid(0, 4); }
    static QString Month(const QString& ThisDate) { return ThisDate.mid(5, 2); }
    static QString Day(const QString& ThisDate) { return ThisDate.mid(8, 2); }
    // From a date: the year unpadded, month and day with a leading zero below 10.
    static QString Year(const QDate& ThisDate);
    static QString Month(const QDate& ThisDate);
    static QString Day(const QDate& ThisDate);

    static QString StripEndChars(const QString& pStr, QChar ch);
    static QString StripFrontChars(const QString& pStr, QChar ch);
    // Trims blanks and control characters at both ends, then removes every space left.
    static QString CutSpace(const QString& pStr);
    static QString CutChar(const QString& pStr, const QString& pCutChar);
    static QString LeaveChar(const QString& pStr, const QString& pLeaveChar);
    static QString LeaveNumber(const QString& pStr);
    // The text after the first space; all of it without a space.
    static QString StripFirstWord(const QString& pStr);
    // Returns the first word (before the first space, trimmed) and leaves the rest in pStr;
    // without a space returns the whole text trimmed and empties pStr.
    static QString RemoveFirstWord(QString& pStr);
    // The list is cleared and filled with the words (runs of spaces separate).
    static bool StrParsing(const QString& pStr, QStringList& pStrs);
    // The list is cleared and filled with the non-empty pieces between separators.
    static bool StrToStrList(const QString& pStr, QChar pSplit, QStringList& pStrs);
    // Left to right, replaced text is not searched again; an empty pStr1 changes nothing.
    static QString Replace(const QString& pStr, const QString& pStr1, const QString& pStr2,
                           bool blCaseSensitive);
    static QString StrLeft(const QString& pStr, int iCount);
    static QString StrRight(const QString& pStr, int iCount);
    // True when the text holds anything but ASCII letters and digits.
    static bool HaveErrChar(const QString& pStr);
    // True when the text holds one of "+ -'*|=,{};" (space included) not listed in pExChar.
    static bool HaveErrCharEx(const QString& pStr, const QString& pExChar);
    // 'a','b','c': each entry in single quotes, a quote inside an entry doubled so the list
    // stays one quoted item per entry; empty list: empty text.
    static QString StrListToStrs(const QStringList& pStrs);
    // Copies as many characters as fit and fills the rest with the character 0.
    static void StrToArrOfChar(const QString& pStr, std::span<QChar> pArrOfCHar);

    // DES text cipher (TUDesCrypt) with the text-cipher key. The key is a secret and is
    // configured, never built in: the value of "TextKey" in section "[Cipher]" of the
    // settings file (Settings::CipherKey), used unchanged as the key text (eight
    // characters), so texts ciphered with the same key before stay readable. An empty value
    // is a valid (all-zero) key. Without the entry both return empty and give the reason.
    // DeCrypt also returns empty for a text that is no cipher text.
    static QString EnCrypt(const QString& aStr, QString* error = nullptr);
    static QString DeCrypt(const QString& aStr, QString* error = nullptr);
    static const QString CipherKeySection; // "Cipher"
    static const QString CipherKeyName;    // "TextKey"
};

inline constexpr TUString UString{};
