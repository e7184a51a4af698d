#pragma once

#include "report/core/TfrxView.h"

// A 2D barcode (BarType bcCodeQR, bcCodeDataMatrix, bcCodePDF417, bcCodeAztec, ...). Its
// static text is Text, or HexData holding the text as UTF-16LE in hexadecimal.
class TfrxBarcode2DView : public TfrxView
{
public:
    explicit TfrxBarcode2DView(const QString& className = QStringLiteral("TfrxBarcode2DView"));
    Frx::Kind kind() const override { return Frx::Kind::Barcode2D; }

    enum class Symbology
    {
        QR,
        DataMatrix,
        PDF417,
        Aztec,
        MaxiCode,
        Other
    };

    QString barType() const { return prop(QStringLiteral("BarType"), QStringLiteral("bcCodeQR")); }
    void setBarType(const QString& name) { setProp(QStringLiteral("BarType"), name); }
    Symbology symbology() const;

    QString expression() const { return prop(QStringLiteral("Expression")); }
    void setExpression(const QString& e) { setProp(QStringLiteral("Expression"), e); }
    // Text, or the decoded HexData when the object stores its text that way.
    QString barText() const;
    // Writes HexData when the object already uses it, Text otherwise.
    void setBarText(const QString& text);

    // Raw error level: "ecL", "ecM", "ecQ", "ecH" for QR; a number for PDF417 and others.
    QString errorLevel() const;
    // QR error level as 0..3 (L, M, Q, H); -1 when not set or not a QR level.
    int qrErrorLevel() const;
    // Size of one module in pixels.
    int pixelSize() const { return intProp(QStringLiteral("BarProperties.PixelSize"), 4); }
    int quietZone() const { return intProp(QStringLiteral("BarProperties.QuietZone"), 0); }
    QString encoding() const { return prop(QStringLiteral("BarProperties.Encoding")); }
    // Any other BarProperties.* value, by its short name.
    QString barProperty(const QString& name) const
    {
        return prop(QStringLiteral("BarProperties.") + name);
    }

    bool showText() const { return boolProp(QStringLiteral("ShowText"), false); }
    double zoom() const { return floatProp(QStringLiteral("Zoom"), 1); }
    int rotation() const;

    static QString decodeHex(const QString& hex);
    static QString encodeHex(const QString& text);
};
