#include "ReportFixture.h"
#include "tests/support/OutputProbe.h"

#include "report/render/FontMapper.h"
#include "report/render/PdfPageSink.h"
#include "report/render/PdfTextLayer.h"
#include "report/render/PngPageSink.h"
#include "report/render/TextPainter.h"
#include "report/render/ZintBarcodeDrawer.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

PreparedObject::Memo memo20(const QString& fontName, const QString& text)
{
    PreparedObject::Memo m;
    m.text = text;
    m.fontName = fontName;
    m.font = FontMapper::font(fontName, -20, 0);
    m.gapY = 0;
    m.lineSpacing = 2;
    return m;
}

std::shared_ptr<ZintBarcodeDrawer> encoded(const QString& type, const QString& data, double zoom,
                                           double ratio = 2)
{
    BarcodeRequest request;
    request.barType = type;
    request.data = data;
    request.zoom = zoom;
    request.wideBarRatio = ratio;
    request.calcCheckSum = false;
    request.font = FontMapper::font("Arial", -12, 0);
    auto drawer = std::make_shared<ZintBarcodeDrawer>();
    QString error;
    if (!drawer->encode(request, &error))
        qWarning() << error;
    return drawer;
}

// A page with one barcode at (20, 20), as PNG at dpi.
QString barcodePng(const QString& path, const std::shared_ptr<ZintBarcodeDrawer>& drawer,
                   double dpi)
{
    PreparedObject o;
    o.kind = PreparedObject::Kind::Barcode;
    o.rect = QRectF(20, 20, drawer->naturalSize().width(), 80);
    o.barcode = drawer;
    PreparedPage page;
    page.paperSize = QSizeF((o.rect.right() + 20) / 96 * 25.4, 40);
    page.objects.push_back(o);
    PngPageSink sink(path, dpi);
    QString error;
    if (!sink.addPage(page, &error) || !sink.finish(&error))
        qWarning() << error;
    return path;
}

} // namespace

class TestPrintQuality : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void lineBoxOfNamedFonts_data();
    void lineBoxOfNamedFonts();
    void mixedLineKeepsOneBaseline();
    void autoWidthHoldsItsText_data();
    void autoWidthHoldsItsText();
    void linearBarcodesDecode_data();
    void linearBarcodesDecode();
    void barsLandOnWholeDots();
    void barcodeOptionsChangeWidths_data();
    void barcodeOptionsChangeWidths();
    void gs1ReadsBackWithItsIdentifiers_data();
    void gs1ReadsBackWithItsIdentifiers();
    void hairlineIsOneBlackDot();
    void zintBarcodeObjectDecodes();
    void pdfTextIsWhatWasPrinted();
    void characterMapRanges_data();
    void characterMapRanges();
    void titleSetAfterThePages_data();
    void titleSetAfterThePages();

private:
    QTemporaryDir m_dir;
};

void TestPrintQuality::lineBoxOfNamedFonts_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("baseline"); // first baseline of a 20 px memo
    QTest::addColumn<double>("pitch");    // line pitch with 2 px line spacing
    QTest::newRow("宋体") << "宋体" << 17.19 << 22.0;
    QTest::newRow("SimSun") << "SimSun" << 17.19 << 22.0;
    QTest::newRow("黑体") << "黑体" << 17.19 << 22.0;
    QTest::newRow("楷体") << "楷体" << 17.19 << 22.0;
    QTest::newRow("仿宋") << "仿宋" << 17.19 << 22.0;
    QTest::newRow("微软雅黑") << "微软雅黑" << 21.16 << 28.40;
    QTest::newRow("Arial") << "Arial" << 18.11 << 24.34;
    QTest::newRow("Tahoma") << "Tahoma" << 20.01 << 26.14;
    QTest::newRow("Times New Roman") << "Times New Roman" << 17.82 << 24.15;
    QTest::newRow("Courier New") << "Courier New" << 16.65 << 24.67;
    QTest::newRow("Verdana") << "Verdana" << 20.11 << 26.31;
}

void TestPrintQuality::lineBoxOfNamedFonts()
{
    QFETCH(QString, font);
    QFETCH(double, baseline);
    QFETCH(double, pitch);
    for (const QString& text : {QStringLiteral("Ag\nAg"), QStringLiteral("大米\n高山")}) {
        const QList<double> b = TextPainter::baselines(memo20(font, text), 400);
        QCOMPARE(b.size(), 2);
        QVERIFY2(qAbs(b[0] - baseline) <= 1, qPrintable(QString::number(b[0])));
        QVERIFY2(qAbs(b[1] - b[0] - pitch) <= 1, qPrintable(QString::number(b[1] - b[0])));
    }
}

void TestPrintQuality::mixedLineKeepsOneBaseline()
{
    for (const QString& font : {QStringLiteral("Arial"), QStringLiteral("宋体")}) {
        const QList<double> latin = TextPainter::baselines(memo20(font, "Ferrovane\nA"), 400);
        const QList<double> mixed = TextPainter::baselines(memo20(font, "Ferrovane 大米\nA"), 400);
        QCOMPARE(mixed, latin);
    }
}

void TestPrintQuality::autoWidthHoldsItsText_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("html");
    QTest::addColumn<double>("charSpacing");
    QTest::newRow("Arial") << "Arial"
                           << "Recibo do Pagador" << false << 0.0;
    QTest::newRow("Tahoma bold tag") << "Tahoma"
                                     << "Recibo do <b>Pagador</b>" << true << 0.0;
    QTest::newRow("spaced") << "Times New Roman"
                            << "Recibo do Pagador" << false << 1.3;
    QTest::newRow("chinese") << "宋体"
                             << "收款人 Recibo 大米" << false << 0.0;
}

void TestPrintQuality::autoWidthHoldsItsText()
{
    QFETCH(QString, font);
    QFETCH(QString, text);
    QFETCH(bool, html);
    QFETCH(double, charSpacing);
    PreparedObject::Memo m = memo20(font, text);
    m.html = html;
    m.charSpacing = charSpacing;
    // Laid out at the width it measured, even with wrapping on, the text is one line.
    QCOMPARE(TextPainter::baselines(m, TextPainter::naturalWidth(m)).size(), 1);
}

void TestPrintQuality::linearBarcodesDecode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("decoded");
    const struct
    {
        const char* type;
        const char* data;
        const char* decoded;
    } symbols[] = {
        {"bcCode128", "FV-2024-001", "CODE-128:FV-2024-001"},
        {"bcCode128A", "ABC-123", "CODE-128:ABC-123"},
        {"bcCode128B", "Abc-123", "CODE-128:Abc-123"},
        {"bcCode128C", "20240517", "CODE-128:20240517"},
        {"bcCode39", "ABC123", "CODE-39:ABC123"},
        {"bcCode93", "ABC123", "CODE-93:ABC123"},
        {"bcCode_2_5_interleaved", "12345670", "I2/5:12345670"},
        {"bcCodeCodabar", "A123456B", "Codabar:A123456B"},
        {"bcCodeEAN13", "400638133393", "EAN-13:4006381333931"},
        {"bcCodeEAN8", "9638507", "EAN-8:96385074"},
        {"bcCodeUPC_A", "03600029145", "UPC-A:036000291452"},
        {"bcCodeUPC_E0", "0123456", "EAN-13:0012345000065"},
    };
    for (const auto& s : symbols) {
        for (double zoom : {1.0, 1.5, 2.0}) {
            for (double dpi : {203.0, 300.0, 600.0}) {
                QTest::addRow("%s x%g %g dpi", s.type, zoom, dpi)
                    << s.type << s.data << zoom << dpi << s.decoded;
            }
        }
    }
}

void TestPrintQuality::linearBarcodesDecode()
{
    if (!OutputProbe::haveTool("zbarimg"))
        QSKIP("zbarimg is not installed");
    QFETCH(QString, type);
    QFETCH(QString, data);
    QFETCH(double, zoom);
    QFETCH(double, dpi);
    QFETCH(QString, decoded);
    const QString png = barcodePng(m_dir.filePath("linear.png"), encoded(type, data, zoom), dpi);
    // zbar reports UPC-A and UPC-E as the EAN-13 numbers they stand for.
    QStringList got = OutputProbe::decodeBarcodes(png);
    if (decoded.startsWith("UPC-A:") && got == QStringList{"EAN-13:0" + decoded.mid(6)})
        got = QStringList{decoded};
    QCOMPARE(got, QStringList{decoded});
}

void TestPrintQuality::barsLandOnWholeDots()
{
    // 1.5 px modules are 3.17 dots at 203 dpi: each one gets 3, wide bars twice that.
    const struct
    {
        const char* type;
        const char* data;
    } symbols[] = {{"bcCode128", "FV-2024-001"},
                   {"bcCode_2_5_interleaved", "12345670"},
                   {"bcCodeEAN13", "400638133393"},
                   {"bcCode39", "ABC123"}};
    for (const auto& s : symbols) {
        const QImage image(
            barcodePng(m_dir.filePath("dots.png"), encoded(s.type, s.data, 1.5), 203));
        const QList<int> widths = OutputProbe::runLengths(image, qRound(40 * 203 / 96.0));
        QVERIFY(!widths.isEmpty());
        for (int w : widths)
            QVERIFY2(w % 3 == 0, qPrintable(QString("%1: run of %2 dots").arg(s.type).arg(w)));
    }
}

void TestPrintQuality::barcodeOptionsChangeWidths_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("width"); // in modules
    // Each pair of digits: 4 wide and 6 narrow elements; start 4 narrow, stop 1 wide + 2.
    QTest::newRow("ITF 2:1") << "bcCode_2_5_interleaved"
                             << "12345670" << 2.0 << 4 * 14.0 + 8;
    QTest::newRow("ITF 3:1") << "bcCode_2_5_interleaved"
                             << "12345670" << 3.0 << 4 * 18.0 + 9;
    QTest::newRow("ratio 1 is 2:1") << "bcCode_2_5_interleaved"
                                    << "12345670" << 1.0 << 4 * 14.0 + 8;
    // Start, the characters, check and stop: 11 modules each, the stop 13.
    QTest::newRow("128A one set") << "bcCode128A"
                                  << "ABC123" << 2.0 << 11 * 8.0 + 13;
    QTest::newRow("128B one set") << "bcCode128B"
                                  << "ABC123" << 2.0 << 11 * 8.0 + 13;
    QTest::newRow("128C digit pairs") << "bcCode128C"
                                      << "123456" << 2.0 << 11 * 5.0 + 13;
    QTest::newRow("128C odd digits fall back") << "bcCode128C"
                                               << "12345" << 2.0 << 11 * 6.0 + 13;
}

void TestPrintQuality::barcodeOptionsChangeWidths()
{
    QFETCH(QString, type);
    QFETCH(QString, data);
    QFETCH(double, ratio);
    QFETCH(double, width);
    QCOMPARE(encoded(type, data, 1, ratio)->naturalSize().width(), width);
}

void TestPrintQuality::gs1ReadsBackWithItsIdentifiers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("data");
    QTest::newRow("brackets") << "bcCodeEAN128"
                              << "(01)09501101530003(17)250101";
    QTest::newRow("square brackets") << "bcCodeEAN128C"
                                     << "[01]09501101530003[17]250101";
    QTest::newRow("plain digits") << "bcCodeEAN128"
                                  << "010950110153000317250101";
    QTest::newRow("plain, subset C") << "bcCodeEAN128C"
                                     << "010950110153000317250101";
}

void TestPrintQuality::gs1ReadsBackWithItsIdentifiers()
{
    if (!OutputProbe::haveTool("zbarimg"))
        QSKIP("zbarimg is not installed");
    QFETCH(QString, type);
    QFETCH(QString, data);
    const QString png = barcodePng(m_dir.filePath("gs1.png"), encoded(type, data, 2), 300);
    // zbar marks a leading FNC1 (GS1-128) with the symbology's GS1 prefix.
    QCOMPARE(OutputProbe::decodeBarcodes(png), QStringList{"CODE-128:010950110153000317250101"});
}

void TestPrintQuality::hairlineIsOneBlackDot()
{
    PreparedObject o;
    o.kind = PreparedObject::Kind::Shape;
    o.rect = QRectF(10.3, 10.3, 100, 50);
    o.frame.line.width = 0.1;
    PreparedPage page;
    page.paperSize = QSizeF(40, 25);
    page.objects.push_back(o);
    const QString path = m_dir.filePath("hairline.png");
    PngPageSink sink(path, 203);
    QString error;
    QVERIFY2(sink.addPage(page, &error) && sink.finish(&error), qPrintable(error));
    const QImage image(path);
    const double s = 203 / 96.0;
    // Every pixel the frame touches is black, and the frame is there all round.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            QVERIFY2(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255),
                     qPrintable(QString("grey at %1,%2").arg(x).arg(y)));
            dark += p == qRgb(0, 0, 0);
        }
    }
    const int perimeter = qRound(2 * (100 + 50) * s);
    QVERIFY2(qAbs(dark - perimeter) < 8, qPrintable(QString::number(dark)));
}

void TestPrintQuality::zintBarcodeObjectDecodes()
{
    if (!OutputProbe::haveTool("zbarimg"))
        QSKIP("zbarimg is not installed");
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(60, 60, R"(
    <TfrxZintBarcode Name="Zint1" Left="20" Top="20" Width="120" Height="120" Symbology="58" Data="收货单 SO-1001"/>
    <TfrxZintBarcode Name="Zint2" Left="20" Top="150" Width="60" Height="30" Symbology="BARCODE_NOSUCH" Data="x"/>
    <TfrxZintBarcode Name="Zint3" Left="100" Top="150" Width="60" Height="30" Symbology="BARCODE_QRCODE"/>)")),
             qPrintable(fixture.error()));
    QStringList files;
    QVERIFY2(fixture.exportPng(m_dir.filePath("zint.png"), 300, &files),
             qPrintable(fixture.error()));
    QCOMPARE(OutputProbe::decodeBarcodes(files.value(0)),
             QStringList{QString::fromUtf8("QR-Code:收货单 SO-1001")});
    // The two it cannot read are left out with a warning each.
    QCOMPARE(fixture.engine().warnings().size(), 2);
}

void TestPrintQuality::pdfTextIsWhatWasPrinted()
{
    if (!OutputProbe::haveTool("pdftotext"))
        QSKIP("pdftotext is not installed");
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(80, 40, R"(
    <TfrxMemoView Name="M1" Left="4" Top="4" Width="280" Height="30" Font.Height="-20" Font.Name="宋体" Text="大米 高山 一店"/>
    <TfrxMemoView Name="M2" Left="4" Top="40" Width="280" Height="30" Font.Height="-20" Font.Name="黑体" Text="销售单 Ferrovane 大米"/>)")),
             qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath("text.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    const QString text = OutputProbe::pdfText(pdf);
    for (const char* word : {"大米", "高山", "一店", "销售单", "Ferrovane"})
        QVERIFY2(text.contains(QString::fromUtf8(word)),
                 qPrintable(text)); // The mend is an update appended to the file: readers still see
                                    // the one page.
    QCOMPARE(OutputProbe::pdfPageCount(pdf), 1);
}

void TestPrintQuality::characterMapRanges_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("mended"); // empty: unchanged
    QTest::newRow("array") << QByteArray("<0001> <0003> [<2F24> <0041> <2F00> ]")
                           << QByteArray("<0001> <0003> [<5927> <0041> <4E00> ]");
    QTest::newRow("counting range")
        << QByteArray("<2F00> <2F01> <2F00>") << QByteArray("<2F00> <2F01> [<4E00> <4E28> ]");
    QTest::newRow("source codes stay") << QByteArray("<2F24> <2F24> <0041>") << QByteArray();
    QTest::newRow("ligature") << QByteArray("<0005> <0005> <00662F24>")
                              << QByteArray("<0005> <0005> <00665927>");
}

void TestPrintQuality::characterMapRanges()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, mended);
    const QByteArray cmap = "begincmap\n1 beginbfrange\n" + line + "\nendbfrange\nendcmap\n";
    QByteArray out;
    QCOMPARE(PdfTextLayer::mendCMap(cmap, &out), !mended.isEmpty());
    if (!mended.isEmpty())
        QCOMPARE(out, "begincmap\n1 beginbfrange\n" + mended + "\nendbfrange\nendcmap\n");
}

// A print job's name holds its number of pages, known only once they are written: the title
// set then is what readers show, and the mended text layer stays.
void TestPrintQuality::titleSetAfterThePages_data()
{
    QTest::addColumn<QString>("before"); // set before the first page
    QTest::addColumn<QString>("after");  // set once the pages are written
    QTest::addColumn<QString>("text");
    QTest::newRow("late title") << ""
                                << "product-cn ×2"
                                << "Ferrovane";
    QTest::newRow("late title over an early one, mended text") << "product-cn"
                                                               << "product-cn 大米 ×2"
                                                               << "大米 高山";
    QTest::newRow("early title kept") << "标签 ×2"
                                      << "标签 ×2"
                                      << "大米";
}

void TestPrintQuality::titleSetAfterThePages()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, text);
    if (!OutputProbe::haveTool("pdftotext") || !OutputProbe::haveTool("pdfinfo"))
        QSKIP("poppler-utils are not installed");
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(60, 40,
                                        QStringLiteral(R"(
    <TfrxMemoView Name="M1" Left="4" Top="4" Width="200" Height="30" Font.Height="-20" Font.Name="宋体" Text="%1"/>)")
                                            .arg(text))),
             qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath(QStringLiteral("title-%1.pdf").arg(QTest::currentDataTag()));
    PdfPageSink sink(pdf);
    sink.setTitle(before);
    QVERIFY(fixture.engine().layout(sink));
    QVERIFY(fixture.engine().layout(sink)); // a second page
    sink.setTitle(after);
    QString error;
    QVERIFY2(sink.finish(&error), qPrintable(error));

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf});
    QVERIFY(info.waitForFinished(20000));
    const QString report = QString::fromUtf8(info.readAllStandardOutput());
    // A reader that had to rebuild the cross-references says so.
    const QByteArray complaints = info.readAllStandardError();
    QVERIFY2(complaints.isEmpty(), complaints.constData());
    const auto title =
        QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption)
            .match(report);
    QVERIFY2(title.hasMatch(), qPrintable(report));
    QCOMPARE(title.captured(1).trimmed(), after);
    QCOMPARE(OutputProbe::pdfPageCount(pdf), 2);
    QVERIFY2(OutputProbe::pdfText(pdf).contains(text), qPrintable(OutputProbe::pdfText(pdf)));
}

QTEST_MAIN(TestPrintQuality)
#include "tst_print_quality.moc"
