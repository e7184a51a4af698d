#include "report/render/BarcodeTypes.h"

#include <zint.h>

#include <array>
#include <cstring>

namespace {

struct Entry
{
    const char* name;
    int symbology;
    bool twoD;
    BarcodeTypes::Check check;
    int dataDigits;
};

using C = BarcodeTypes::Check;

// The first 23 entries keep the enumeration order of older formats that store BarType as
// a number.
constexpr std::array kEntries{
    Entry{"bcCode_2_5_interleaved", BARCODE_C25INTER, false, C::Optional, 0},
    Entry{"bcCode_2_5_industrial", BARCODE_C25IND, false, C::Optional, 0},
    Entry{"bcCode_2_5_matrix", BARCODE_C25STANDARD, false, C::Optional, 0},
    Entry{"bcCode39", BARCODE_CODE39, false, C::Optional, 0},
    Entry{"bcCode39Extended", BARCODE_EXCODE39, false, C::Optional, 0},
    Entry{"bcCode128A", BARCODE_CODE128, false, C::Intrinsic, 0},
    Entry{"bcCode128B", BARCODE_CODE128B, false, C::Intrinsic, 0},
    Entry{"bcCode128C", BARCODE_CODE128, false, C::Intrinsic, 0},
    Entry{"bcCode93", BARCODE_CODE93, false, C::Intrinsic, 0},
    Entry{"bcCode93Extended", BARCODE_CODE93, false, C::Intrinsic, 0},
    Entry{"bcCodeMSI", BARCODE_MSI_PLESSEY, false, C::Optional, 0},
    Entry{"bcCodePostNet", BARCODE_POSTNET, false, C::Intrinsic, 0},
    Entry{"bcCodeCodabar", BARCODE_CODABAR, false, C::Optional, 0},
    Entry{"bcCodeEAN8", BARCODE_EANX, false, C::EanUpc, 7},
    Entry{"bcCodeEAN13", BARCODE_EANX, false, C::EanUpc, 12},
    Entry{"bcCodeUPC_A", BARCODE_UPCA, false, C::EanUpc, 11},
    Entry{"bcCodeUPC_E0", BARCODE_UPCE, false, C::EanUpc, 7},
    Entry{"bcCodeUPC_E1", BARCODE_UPCE, false, C::EanUpc, 7},
    Entry{"bcCodeUPC_Supp2", BARCODE_EANX, false, C::Intrinsic, 0},
    Entry{"bcCodeUPC_Supp5", BARCODE_EANX, false, C::Intrinsic, 0},
    Entry{"bcCodeEAN128A", BARCODE_GS1_128, false, C::Intrinsic, 0},
    Entry{"bcCodeEAN128B", BARCODE_GS1_128, false, C::Intrinsic, 0},
    Entry{"bcCodeEAN128C", BARCODE_GS1_128, false, C::Intrinsic, 0},
    Entry{"bcCodeUSPSIntelligentMail", BARCODE_USPS_IMAIL, false, C::Intrinsic, 0},
    Entry{"bcCodePDF417", BARCODE_PDF417, true, C::Intrinsic, 0},
    Entry{"bcCodeDataMatrix", BARCODE_DATAMATRIX, true, C::Intrinsic, 0},
    Entry{"bcCodeQR", BARCODE_QRCODE, true, C::Intrinsic, 0},
    Entry{"bcCodeAztec", BARCODE_AZTEC, true, C::Intrinsic, 0},
    Entry{"bcCodeMaxiCode", BARCODE_MAXICODE, true, C::Intrinsic, 0},
    Entry{"bcCode128", BARCODE_CODE128, false, C::Intrinsic, 0},
    Entry{"bcCodeEAN128", BARCODE_GS1_128, false, C::Intrinsic, 0},
    Entry{"bcGS1Code128", BARCODE_GS1_128, false, C::Intrinsic, 0},
    Entry{"bcGS1DataBarE", BARCODE_DBAR_EXP, false, C::Intrinsic, 0},
    Entry{"bcGS1DataBarES", BARCODE_DBAR_EXPSTK, true, C::Intrinsic, 0},
    Entry{"bcCodeMicroQR", BARCODE_MICROQR, true, C::Intrinsic, 0},
    Entry{"bcCodeSwissQR", BARCODE_QRCODE, true, C::Intrinsic, 0},
    Entry{"bcCodeHanXin", BARCODE_HANXIN, true, C::Intrinsic, 0},
    Entry{"bcCodeCode16K", BARCODE_CODE16K, true, C::Intrinsic, 0},
    Entry{"bcCodePlessey", BARCODE_PLESSEY, false, C::Intrinsic, 0},
    Entry{"bcCodeITF14", BARCODE_ITF14, false, C::Intrinsic, 0},
    Entry{"bcCodeEAN14", BARCODE_EAN14, false, C::Intrinsic, 0},
    Entry{"bcCodeSSCC18", BARCODE_NVE18, false, C::Intrinsic, 0},
    Entry{"bcCodeISBN", BARCODE_ISBNX, false, C::Intrinsic, 0},
    Entry{"bcCodeCode11", BARCODE_CODE11, false, C::Intrinsic, 0},
    Entry{"bcCodeTelepen", BARCODE_TELEPEN, false, C::Intrinsic, 0},
    Entry{"bcCodePharmacode", BARCODE_PHARMA, false, C::Intrinsic, 0},
    Entry{"bcCodeJapanPost", BARCODE_JAPANPOST, false, C::Intrinsic, 0},
    Entry{"bcCodeRoyalMail", BARCODE_RM4SCC, false, C::Intrinsic, 0},
    Entry{"bcCodeKIX", BARCODE_KIX, false, C::Intrinsic, 0},
    Entry{"bcCodeAustraliaPost", BARCODE_AUSPOST, false, C::Intrinsic, 0},
    Entry{"bcCodeDeutscheIdentcode", BARCODE_DPIDENT, false, C::Intrinsic, 0},
    Entry{"bcCodeDeutscheLeitcode", BARCODE_DPLEIT, false, C::Intrinsic, 0},
    Entry{"bcCodePlanet", BARCODE_PLANET, false, C::Intrinsic, 0},
};

constexpr int kNumberedEntries = 23;

BarcodeTypes::Info toInfo(const Entry& e)
{
    return {QString::fromLatin1(e.name), e.symbology, e.twoD, e.check, e.dataDigits};
}

} // namespace

bool BarcodeTypes::lookup(const QString& barType, Info* info)
{
    const QString wanted = barType.trimmed();
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    if (isNumber) {
        if (number < 0 || number >= kNumberedEntries)
            return false;
        *info = toInfo(kEntries[number]);
        return true;
    }
    const QString withPrefix =
        wanted.startsWith(QLatin1String("bc"), Qt::CaseInsensitive) ? wanted : "bc" + wanted;
    for (const Entry& e : kEntries) {
        if (withPrefix.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            *info = toInfo(e);
            return true;
        }
    }
    return false;
}

QStringList BarcodeTypes::names()
{
    QStringList out;
    for (const Entry& e : kEntries)
        out << QString::fromLatin1(e.name);
    return out;
}

int BarcodeTypes::encoderSymbology(const QString& text)
{
    QString wanted = text.trimmed().toUpper();
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    if (isNumber)
        return number > 0 && ZBarcode_ValidID(number) ? number : 0;
    for (const char* prefix : {"TBARCODE_", "BARCODE_", "ZS"}) {
        if (wanted.startsWith(QLatin1String(prefix))) {
            wanted.remove(0, qsizetype(strlen(prefix)));
            break;
        }
    }
    wanted.remove(QLatin1Char('_'));
    // Symbology numbers of the encoder stay below 160.
    for (int id = 1; id < 160; ++id) {
        char name[32] = {};
        if (!ZBarcode_ValidID(id) || ZBarcode_BarcodeName(id, name) != 0)
            continue;
        QString candidate = QString::fromLatin1(name).toUpper();
        candidate.remove(0, 8).remove(QLatin1Char('_')); // "BARCODE_"
        if (candidate == wanted)
            return id;
    }
    return 0;
}
