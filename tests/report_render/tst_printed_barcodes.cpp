#include "tests/support/OutputProbe.h"

#include "report/core/TfrxReport.h"
#include "report/print/ReportPrinter.h"
#include "report/render/ReportEngine.h"
#include "tests/support/PdfFileQueue.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Barcodes as they reach a label printer: printed through CUPS (the PDF queue), then
// rasterised at a thermal printer's 203 dpi without smoothing, as its driver would, and
// read back by a scanner program.
namespace {

struct Symbol
{
    const char* barType;
    const char* data;
    const char* decoded; // as zbarimg reports it
};

// Data with its check digit where the symbology has one, so CalcCheckSum stays off.
constexpr Symbol Symbols[] = {
    {"bcCode128", "FV-2024-001", "CODE-128:FV-2024-001"},
    {"bcCode128C", "20240517", "CODE-128:20240517"},
    {"bcCode39", "ABC123", "CODE-39:ABC123"},
    {"bcCode93", "ABC123", "CODE-93:ABC123"},
    {"bcCode_2_5_interleaved", "12345670", "I2/5:12345670"},
    {"bcCodeCodabar", "A123456B", "Codabar:A123456B"},
    {"bcCodeEAN13", "4006381333931", "EAN-13:4006381333931"},
    {"bcCodeEAN8", "96385074", "EAN-8:96385074"},
};

// One label with every symbol stacked at zoom, and a marker text to find the job by.
QString labelFormat(double zoom, const QString& marker)
{
    QString objects;
    int top = 40;
    int n = 0;
    for (const Symbol& s : Symbols) {
        objects +=
            QStringLiteral(
                R"(    <TfrxBarCodeView Name="Bar%1" Left="20" Top="%2" Width="300" Height="60" BarType="%3" Text="%4" Zoom="%5" CalcCheckSum="False" ShowText="False" WideBarRatio="2"/>
)")
                .arg(++n)
                .arg(top)
                .arg(QLatin1String(s.barType), QLatin1String(s.data))
                .arg(zoom);
        top += 100;
    }
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.7.3">
  <TfrxReportPage Name="Page1" PaperWidth="100" PaperHeight="200" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxMemoView Name="Marker" Left="20" Top="5" Width="380" Height="20" Text="%1"/>
%2  </TfrxReportPage>
</TfrxReport>)")
        .arg(marker, objects);
}

} // namespace

class TestPrintedBarcodes : public QObject
{
    Q_OBJECT

private slots:
    void scanAfterPrintingAt203Dpi_data();
    void scanAfterPrintingAt203Dpi();
};

void TestPrintedBarcodes::scanAfterPrintingAt203Dpi_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("zoom 1") << 1.0;
    QTest::newRow("zoom 1.5") << 1.5;
    QTest::newRow("zoom 2") << 2.0;
}

void TestPrintedBarcodes::scanAfterPrintingAt203Dpi()
{
    if (!PdfFileQueue::isSetUp())
        QSKIP("CUPS queue PDFFile is not set up (tools/start-cups.sh)");
    if (!OutputProbe::haveTool(QStringLiteral("zbarimg")) ||
        !OutputProbe::haveTool(QStringLiteral("pdftoppm")))
        QSKIP("zbarimg or pdftoppm is not installed");
    QFETCH(double, zoom);

    const QString marker = QStringLiteral("JOB-") + QUuid::createUuid().toString(QUuid::Id128);
    TfrxReport report;
    QString error;
    QVERIFY2(report.LoadFromText(labelFormat(zoom, marker), &error), qPrintable(error));
    report.SetPrinterName(QStringLiteral("PDFFile"));
    report.SetShowDialog(false);
    ReportEngine engine(report);
    QVERIFY2(ReportPrinter(engine).Print(), qPrintable(engine.errorString()));
    QVERIFY2(!PdfFileQueue::waitForOutput(marker).isEmpty(), "the queue wrote no PDF");

    // The queue writes over one file: keep this job's before rasterising it.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("printed.pdf");
    QVERIFY(QFile::copy(PdfFileQueue::outputPath(), pdf));
    const QString png = OutputProbe::rasterisePdf(pdf, 203, dir.filePath("page"));
    QVERIFY2(!png.isEmpty(), "pdftoppm could not rasterise the printed PDF");

    QStringList expected;
    for (const Symbol& s : Symbols)
        expected << QLatin1String(s.decoded);
    expected.sort();
    QCOMPARE(OutputProbe::decodeBarcodes(png), expected);

    // Every bar and space of the Code 128 symbol (the first, through y = 70 px) is a whole
    // number of modules of the same dot count.
    const QImage image(png);
    QVERIFY(!image.isNull());
    const int moduleDots = qMax(1, qRound(zoom * 203 / 96));
    const QList<int> widths = OutputProbe::runLengths(image, qRound(70 * 203 / 96.0));
    QVERIFY(widths.size() > 20);
    for (int w : widths)
        QVERIFY2(w % moduleDots == 0,
                 qPrintable(QStringLiteral("run of %1 dots, module %2").arg(w).arg(moduleDots)));
}

QTEST_MAIN(TestPrintedBarcodes)
#include "tst_printed_barcodes.moc"
