#pragma once

#include "common/RetailBarCode.h"
#include "common/ZlibStream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QBuffer;
class QIODevice;

// Application operations: the local error log, shop barcodes, tax prices, compression and
// byte streams. Stateless; reached through the shared instance UApp. The operations that
// show or touch windows (message boxes, the input box, window helpers, library loading) are
// TUAppUi's in common/ui.
class TUApp
{
public:
    static const QString Caption;                 // "Orvane扩展坞"
    static const QString ErrorLogFileName;        // "FerrovaneError.Log"
    static const QString RotatedErrorLogFileName; // "FerrovaneError.1.Log"
    static constexpr qint64 ErrorLogLimit = 10 * 1024 * 1024;

    // Appends one four-line record to FerrovaneError.Log in the program's folder. Never
    // fails towards the caller: any failure leaves the rest of the record unwritten. A record
    // that would take the file past the limit first renames it to FerrovaneError.1.Log
    // (replacing the one kept from before) and starts a new one.
    static void WriteLocalErrLog(const QString& pLogPosition, const QString& pLogContent);
    // Tests lower the limit to see the rotation.
    static void SetErrorLogLimit(qint64 bytes);

    // The shop's own EAN-13 for an item code (RetailBarCode::make). A code with a non-digit
    // gives an empty result and the reason in error.
    static QString GetBarCode(const QString& psPluCode, TPluType pePluType,
                              QString* error = nullptr);
    static QString BarCode(const QString& psCode, QString* error = nullptr);
    static bool ValidBarCode(const QString& BarCode);
    // A well-formed item size: two or three whole numbers above zero (up to nine digits
    // each) joined by "*", "＊", "x" or "X", without blanks between them, such as "30*20" or
    // "30x20X10"; blanks around the whole are ignored. An empty text is valid (no size
    // given), as an empty barcode is.
    static bool ValidSpec(const QString& ASpec);
    // True when the text holds no "-".
    static bool ValidValue(const QString& Value) { return !Value.contains(QLatin1Char('-')); }

    // Prices with tax (HJ) and without (WJ); JTaxRate in whole percent; results rounded half
    // away from zero, totals to two decimals.
    static double GetWJPrice(double HJPrice, int JTaxRate, int DecLength);
    static double GetWJTotal(double HJTotal, int JTaxRate);
    static double GetHJPrice(double WJPrice, int JTaxRate, int DecLength);
    static double GetHJTotal(double WJTotal, int JTaxRate);
    // True when JPrice equals JTotal / Count rounded to DecLength decimals; a Count of 0
    // has no price and gives false.
    static bool ValidJPrice(double JTotal, double Count, double JPrice, int DecLength);

    // Replaces the list by "一月" ... "十二月".
    static void AddMonthItems(QStringList& pItems);
    // clFastest zlib of the bytes / its inverse; empty input comes back empty. VDeCode of
    // data that is no zlib stream gives false, leaves out unchanged and gives the reason.
    static QByteArray VEnCode(const QByteArray& data);
    static bool VDeCode(const QByteArray& data, QByteArray& out, QString* error = nullptr);
    // See ZlibStream: the whole input from its start, the output back at its start.
    static bool CompressStream(QIODevice& InStream, QIODevice& OutStream, int CompressLevel,
                               QString* error = nullptr);
    static bool DeCompressStream(QIODevice& InStream, QIODevice& OutStream,
                                 QString* error = nullptr);
    // In place with clFastest; on false the text is unchanged. A QString is compressed in its
    // UTF-16 form and held as Base64 text; a byte array holds the zlib bytes themselves.
    static bool CompressStr(QString& Str);
    static bool CompressStr(QByteArray& Str);
    static bool DeCompressStr(QString& Str);
    static bool DeCompressStr(QByteArray& Str);

    // See DateText for the forms accepted.
    static bool DateIsValid(const QString& sDate);
    static bool TimeIsValid(const QString& sTime);
    // Pinyin initials (PinyinInitials).
    static QString ChineseMN(const QString& pStr);
    static QString YesOrNo(bool TureOrFalse)
    {
        return TureOrFalse ? QStringLiteral("1") : QStringLiteral("0");
    }
    static bool TrueOrFalse(const QString& YesOrNo) { return YesOrNo == QLatin1String("1"); }

    // The bytes become the buffer's whole content / the buffer's whole content as bytes;
    // the buffer is left at its start.
    static void VariantToStream(const QByteArray& data, QBuffer& stream);
    static QByteArray StreamToVariant(QBuffer& stream);
    // The byte-array list stream (ByteArrayList).
    static bool VariantArrayToStream(const QList<QByteArray>& items, QIODevice& stream,
                                     QString* error = nullptr);
    static bool StreamToVariantArray(QIODevice& stream, QList<QByteArray>& items,
                                     QString* error = nullptr);

    // A new GUID, braced and in upper case: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
    static QString UGetGUID();
};

inline constexpr TUApp UApp{};
