#include "report/core/TfrxBarcode2DView.h"

#include "report/core/FrxValue.h"

#include <array>

TfrxBarcode2DView::TfrxBarcode2DView(const QString& className) : TfrxView(className) {}

TfrxBarcode2DView::Symbology TfrxBarcode2DView::symbology() const
{
    const QString t = barType().toLower();
    if (t.contains(u"qr"))
        return Symbology::QR;
    if (t.contains(u"datamatrix"))
        return Symbology::DataMatrix;
    if (t.contains(u"pdf417"))
        return Symbology::PDF417;
    if (t.contains(u"aztec"))
        return Symbology::Aztec;
    if (t.contains(u"maxicode"))
        return Symbology::MaxiCode;
    // Ordinals of the format's 2D kinds.
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok && n >= 0 && n <= 3)
        return std::array{Symbology::QR, Symbology::DataMatrix, Symbology::PDF417,
                          Symbology::Aztec}[size_t(n)];
    return Symbology::Other;
}

QString TfrxBarcode2DView::barText() const
{
    if (hasProp(QStringLiteral("HexData")))
        return decodeHex(prop(QStringLiteral("HexData")));
    return prop(QStringLiteral("Text"));
}

void TfrxBarcode2DView::setBarText(const QString& text)
{
    if (hasProp(QStringLiteral("HexData")))
        setProp(QStringLiteral("HexData"), encodeHex(text));
    else
        setProp(QStringLiteral("Text"), text);
}

QString TfrxBarcode2DView::errorLevel() const
{
    for (const char16_t* name :
         {u"BarProperties.ErrorLevels", u"BarProperties.ErrorLevel", u"BarProperties.SecurityLevel",
          u"BarProperties.MinECCPercent", u"ErrorLevels"}) {
        const QString n = QString::fromUtf16(name);
        if (hasProp(n))
            return prop(n);
    }
    return QString();
}

int TfrxBarcode2DView::qrErrorLevel() const
{
    static const QStringList names = {QStringLiteral("ecL"), QStringLiteral("ecM"),
                                      QStringLiteral("ecQ"), QStringLiteral("ecH")};
    const QString e = errorLevel();
    return e.isEmpty() ? -1 : FrxValue::toEnum(e, names, -1);
}

int TfrxBarcode2DView::rotation() const
{
    return ((intProp(QStringLiteral("Rotation"), 0) % 360) + 360) % 360;
}

QString TfrxBarcode2DView::decodeHex(const QString& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.trimmed().toLatin1());
    QString out;
    out.reserve(bytes.size() / 2);
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        out.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    return out;
}

QString TfrxBarcode2DView::encodeHex(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(bytes.toHex().toUpper());
}
