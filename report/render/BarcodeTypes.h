#pragma once

#include <QString>
#include <QStringList>

// The barcode types a label format can name (its BarType values) and the encoder
// symbology behind each.
class BarcodeTypes
{
public:
    enum class Check
    {
        Intrinsic, // the symbology always carries its check digit(s)
        Optional,  // an extra check digit when CalcCheckSum is on
        EanUpc,    // data may hold the check digit; CalcCheckSum recomputes it
    };

    struct Info
    {
        QString name;      // canonical BarType name
        int symbology = 0; // encoder symbology number
        bool twoD = false; // matrix or stacked symbol drawn with square modules
        Check check = Check::Intrinsic;
        int dataDigits = 0; // EAN/UPC: digits without the check digit
    };

    // Looks a BarType up by name (any letter case, with or without "bc") or by its
    // enumeration number; false when the type is unknown.
    static bool lookup(const QString& barType, Info* info);
    // Encoder symbology from its number or its name ("BARCODE_QRCODE", "QRCODE", "zsQRCODE"),
    // as objects built on the encoder store it; 0 when unknown.
    static int encoderSymbology(const QString& text);
    // Every canonical BarType name, in enumeration order.
    static QStringList names();
};
