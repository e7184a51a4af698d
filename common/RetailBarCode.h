#pragma once

#include <QString>

// Kind of sales item a shop's own barcode stands for.
enum class TPluType
{
    common,
    reduce,
    weight,
    packet
};

// In-store EAN-13 barcodes ("2", a type digit, ten code digits, check digit) and the GS1
// check digit of EAN-8, UPC-A and EAN-13.
class RetailBarCode
{
public:
    // The code trimmed; empty or of 13 and more characters it comes back as it is. Otherwise
    // it must be digits only: else the result is empty and error receives the reason.
    static QString make(const QString& pluCode, TPluType type, QString* error = nullptr);
    // True for an empty text, or when the last character is the check digit of the digits
    // before it: lengths 8 and 12 weigh odd positions from the left three times, all other
    // lengths the even ones. A non-digit makes the text invalid.
    static bool isValid(const QString& barCode);
    // Check digit for digits weighted 1, 3, 1, 3, ... from the left (3, 1, ... when
    // oddTimesThree); -1 when a character is no digit.
    static int checkDigit(const QString& digits, bool oddTimesThree);
    // The GS1 check digit (EAN, UPC) of the digits before it: weights 3, 1, 3, ... counted
    // from the right; -1 when a character is no digit.
    static int gs1CheckDigit(const QString& digits)
    {
        return checkDigit(digits, digits.size() % 2 == 1);
    }
};
