#include "report/designer/BarcodeKinds.h"

#include "report/core/TfrxBarCodeView.h"
#include "report/core/TfrxBarcode2DView.h"
#include "report/render/BarcodeTypes.h"

#include <algorithm>

namespace {
struct Known
{
    const char* barType;
    const char* title;
    const char* sample;
};

// Titles and samples of the kinds labels use most; they lead the list.
const Known known[] = {
    {"bcCode128", "Code 128", "6901234567892"},
    {"bcGS1Code128", "GS1-128 (EAN-128)", "(01)06901234567892"},
    {"bcCodeEAN13", "EAN-13 商品条码", "6901234567892"},
    {"bcCodeEAN8", "EAN-8 商品条码", "96385074"},
    {"bcCodeUPC_A", "UPC-A", "012345678905"},
    {"bcCodeUPC_E0", "UPC-E", "01234565"},
    {"bcCode39", "Code 39", "ABC-1234"},
    {"bcCode93", "Code 93", "ABC-1234"},
    {"bcCodeITF14", "ITF-14 箱码", "1690123456789"},
    {"bcCode_2_5_interleaved", "交叉二五码 (ITF)", "12345678"},
    {"bcCodeCodabar", "Codabar 库德巴码", "A123456B"},
    {"bcCodeEAN14", "EAN-14", "0690123456789"},
    {"bcCodeSSCC18", "SSCC-18 物流码", "69012345678901234"},
    {"bcCodeISBN", "ISBN 书号", "9787111213826"},
    {"bcGS1DataBarE", "GS1 DataBar 扩展", "(01)06901234567892"},
    {"bcCodeQR", "QR 码", "https://example.invalid/t/0001"},
    {"bcCodeDataMatrix", "Data Matrix", "6901234567892"},
    {"bcCodePDF417", "PDF417", "6901234567892"},
    {"bcCodeAztec", "Aztec", "6901234567892"},
    {"bcCodeMicroQR", "Micro QR", "12345"},
    {"bcCodeHanXin", "汉信码", "6901234567892"},
    {"bcCodeMaxiCode", "MaxiCode", "6901234567892"},
    {"bcCodeCode16K", "Code 16K", "6901234567892"},
    {"bcGS1DataBarES", "GS1 DataBar 扩展堆叠", "(01)06901234567892"},
};

// Samples for the remaining kinds, by what their symbology takes.
QString sampleFor(const QString& barType)
{
    static const QStringList postal = {"bcCodePostNet", "bcCodePlanet"};
    if (postal.contains(barType))
        return QStringLiteral("12345678901");
    if (barType == QLatin1String("bcCodeUSPSIntelligentMail"))
        return QStringLiteral("01234567094987654321");
    if (barType == QLatin1String("bcCodeAustraliaPost"))
        return QStringLiteral("12345678");
    if (barType == QLatin1String("bcCodeRoyalMail") || barType == QLatin1String("bcCodeKIX"))
        return QStringLiteral("LE28HS9Z");
    if (barType == QLatin1String("bcCodeJapanPost"))
        return QStringLiteral("15400233-16-4-205");
    if (barType == QLatin1String("bcCodePharmacode"))
        return QStringLiteral("1234");
    if (barType == QLatin1String("bcCodeDeutscheIdentcode"))
        return QStringLiteral("12345678901");
    if (barType == QLatin1String("bcCodeDeutscheLeitcode"))
        return QStringLiteral("1234567890123");
    if (barType.startsWith(QLatin1String("bcCodeEAN128")))
        return QStringLiteral("(01)06901234567892");
    if (barType == QLatin1String("bcCodeUPC_E1"))
        return QStringLiteral("01234565");
    if (barType == QLatin1String("bcCodeUPC_Supp2"))
        return QStringLiteral("12");
    if (barType == QLatin1String("bcCodeUPC_Supp5"))
        return QStringLiteral("12345");
    if (barType == QLatin1String("bcCodeSwissQR"))
        return QStringLiteral("https://example.invalid/t/0001");
    return QStringLiteral("12345678");
}
} // namespace

const QList<BarcodeKinds::Kind>& BarcodeKinds::all()
{
    static const QList<Kind> kinds = [] {
        QList<Kind> out;
        QStringList seen;
        for (const Known& k : known) {
            BarcodeTypes::Info info;
            if (!BarcodeTypes::lookup(QLatin1String(k.barType), &info))
                continue;
            out.append(
                {info.name, QString::fromUtf8(k.title), info.twoD, QString::fromUtf8(k.sample)});
            seen << info.name;
        }
        for (const QString& name : BarcodeTypes::names()) {
            BarcodeTypes::Info info;
            if (seen.contains(name) || !BarcodeTypes::lookup(name, &info))
                continue;
            QString title = name.mid(2);
            if (title.startsWith(QLatin1String("Code")) && title.size() > 4 && !title[4].isDigit())
                title = title.mid(4);
            out.append({name, title, info.twoD, sampleFor(name)});
        }
        // 1D first, then 2D; each group keeps its order.
        std::stable_sort(out.begin(), out.end(),
                         [](const Kind& a, const Kind& b) { return !a.twoD && b.twoD; });
        return out;
    }();
    return kinds;
}

const BarcodeKinds::Kind* BarcodeKinds::find(const QString& barType)
{
    BarcodeTypes::Info info;
    if (!BarcodeTypes::lookup(barType, &info))
        return nullptr;
    for (const Kind& k : all()) {
        if (k.barType == info.name)
            return &k;
    }
    return nullptr;
}

QString BarcodeKinds::titleOf(const QString& barType)
{
    const Kind* k = find(barType);
    return k ? k->title : barType;
}

std::unique_ptr<TfrxView> BarcodeKinds::create(const QString& barType)
{
    const Kind* kind = find(barType);
    if (!kind)
        return nullptr;
    if (kind->twoD) {
        // The class name as label formats spell it.
        auto code = std::make_unique<TfrxBarcode2DView>(QStringLiteral("TfrxBarCode2DView"));
        code->setBarType(kind->barType);
        code->setProp(QStringLiteral("BarProperties.PixelSize"), QStringLiteral("2"));
        code->setProp(QStringLiteral("BarProperties.QuietZone"), QStringLiteral("0"));
        code->setBarText(kind->sample);
        code->setProp(QStringLiteral("ShowText"), QStringLiteral("False"));
        code->setRect(QRectF(0, 0, 60, 60));
        return code;
    }
    auto code = std::make_unique<TfrxBarCodeView>();
    code->setBarType(kind->barType);
    code->setBarText(kind->sample);
    code->setShowText(true);
    code->setRect(QRectF(0, 0, 100, 50));
    return code;
}
