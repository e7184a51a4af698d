// Labels as printers receive them: through the CI's CUPS queues (tools/start-cups.sh) to
// CUPS's own ZPL and EPL label drivers, whose output is decoded back into dots, to the PDF
// printers, and to a driverless IPP Everywhere printer (ippeveprinter) that keeps its jobs.
#include "LabelPrinterOutput.h"
#include "tests/support/OutputProbe.h"

#include "report/core/TfrxReport.h"
#include "report/print/ReportPrinter.h"
#include "report/render/ReportEngine.h"
#include "tests/support/PdfFileQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool queueExists(const QString& name)
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), name});
    return lpstat.waitForFinished(10000) && lpstat.exitStatus() == QProcess::NormalExit &&
           lpstat.exitCode() == 0;
}

// Until the queue has no job left; false after about 30 s.
bool waitForQueue(const QString& name)
{
    for (int i = 0; i < 300; ++i) {
        if (run(QStringLiteral("lpstat"), {QStringLiteral("-o"), name}).trimmed().isEmpty())
            return true;
        QTest::qWait(100);
    }
    return false;
}

int dots(double mm, int dpi = 203)
{
    return qRound(mm / 25.4 * dpi);
}

// A label of width × height mm: a 20 px block in the top left corner and a 10 px block in
// the bottom left one (its last row is the label's last), a Code 128 symbol and a text.
QString labelFormat(double width, double height, const QString& text)
{
    const double heightPx = height / 25.4 * 96;
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.7.3">
  <TfrxReportPage Name="Page1" PaperWidth="%1" PaperHeight="%2" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxShapeView Name="Top" Left="0" Top="0" Width="20" Height="20" Color="0"/>
    <TfrxShapeView Name="Bottom" Left="0" Top="%3" Width="10" Height="10" Color="0"/>
    <TfrxBarCodeView Name="Bar" Left="40" Top="40" Width="170" Height="50" BarType="bcCode128" Text="FV-2024-001" Zoom="1" CalcCheckSum="False" ShowText="False"/>
    <TfrxMemoView Name="Text" Left="40" Top="5" Width="180" Height="24" Font.Name="宋体" Font.Height="-16" Text="%4"/>
  </TfrxReportPage>
</TfrxReport>)")
        .arg(width)
        .arg(height)
        .arg(heightPx - 10, 0, 'f', 2)
        .arg(text);
}

bool print(const QString& format, const QString& printer, QString* error,
           const QString& title = QString(), int copies = 1)
{
    TfrxReport report;
    if (!report.LoadFromText(format, error))
        return false;
    report.SetPrinterName(printer);
    report.SetShowDialog(false);
    report.SetCopies(copies);
    ReportEngine engine(report);
    ReportPrinter printerOutput(engine);
    printerOutput.setJobTitle(title);
    const bool printed = printerOutput.Print();
    *error = engine.errorString();
    return printed;
}

} // namespace

class TestLabelPrinters : public QObject
{
    Q_OBJECT

private slots:
    void labelDrivers_data();
    void labelDrivers();
    void pdfPrinterKeepsTextAndTitle();
    void driverlessPrinter();
};

void TestLabelPrinters::labelDrivers_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("output");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");

    const QString zpl = QStringLiteral("/var/spool/ferrovane-print/label.zpl");
    const QString epl = QStringLiteral("/var/spool/ferrovane-print/label.epl");
    // 80 × 50 mm: the driver lists 50 × 80 mm, which a PDF of the label is matched to, turned.
    QTest::newRow("ZPL 80x50 landscape") << "LabelZPL" << zpl << 80.0 << 50.0;
    QTest::newRow("ZPL 60x40 custom") << "LabelZPL" << zpl << 60.0 << 40.0;
    QTest::newRow("ZPL 50x80 portrait") << "LabelZPL" << zpl << 50.0 << 80.0;
    QTest::newRow("ZPL 4x2.5in listed") << "LabelZPL" << zpl << 101.6 << 63.5;
    QTest::newRow("EPL 80x50 landscape") << "LabelEPL" << epl << 80.0 << 50.0;
    QTest::newRow("EPL 60x40 custom") << "LabelEPL" << epl << 60.0 << 40.0;
}

void TestLabelPrinters::labelDrivers()
{
    QFETCH(QString, queue);
    QFETCH(QString, output);
    QFETCH(double, width);
    QFETCH(double, height);
    if (!queueExists(queue))
        QSKIP("CUPS label queue not set up (tools/start-cups.sh)");
    if (!OutputProbe::haveTool(QStringLiteral("zbarimg")))
        QSKIP("zbarimg is not installed");
    QVERIFY(waitForQueue(queue));
    QFile::remove(output);

    QString error;
    QVERIFY2(print(labelFormat(width, height, QStringLiteral("LABEL")), queue, &error),
             qPrintable(error));
    QVERIFY2(waitForQueue(queue), "the job did not leave the queue");
    QFile file(output);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the driver wrote nothing");
    const QByteArray data = file.readAll();
    const LabelPrinterOutput::Label label = queue == QLatin1String("LabelZPL")
                                                ? LabelPrinterOutput::decodeZpl(data)
                                                : LabelPrinterOutput::decodeEpl(data);
    QVERIFY2(label.error.isEmpty(), qPrintable(label.error));

    // The label's size in dots at 203 dpi, width across the head: not turned.
    QVERIFY2(qAbs(label.pageWidth - dots(width)) <= 1,
             qPrintable(QStringLiteral("width %1 dots").arg(label.pageWidth)));
    QVERIFY2(qAbs(label.dots.height() - dots(height)) <= 1,
             qPrintable(QStringLiteral("height %1 dots").arg(label.dots.height())));
    // Not turned or mirrored: the blocks are in the left corners, the right ones are white.
    const int block = dots(20 * 25.4 / 96) - 2;
    const int small = dots(10 * 25.4 / 96) - 2;
    const int h = label.dots.height();
    const int w = label.pageWidth;
    QVERIFY(OutputProbe::darkShare(label.dots, QRect(1, 1, block, block)) > 0.95);
    QVERIFY(OutputProbe::darkShare(label.dots, QRect(1, h - small - 1, small, small)) > 0.95);
    QVERIFY(OutputProbe::darkShare(label.dots, QRect(w - block - 1, 1, block, block)) < 0.05);
    QVERIFY(OutputProbe::darkShare(label.dots, QRect(w - small - 1, h - small - 1, small, small)) <
            0.05);

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("label.png"));
    QVERIFY(label.dots.save(png));
    QCOMPARE(OutputProbe::decodeBarcodes(png), QStringList{QStringLiteral("CODE-128:FV-2024-001")});
}

void TestLabelPrinters::pdfPrinterKeepsTextAndTitle()
{
    if (!PdfFileQueue::isSetUp() || !queueExists(QStringLiteral("PDF")))
        QSKIP("CUPS queues PDFFile and PDF not set up (tools/start-cups.sh)");
    const QString id = QStringLiteral("fv") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString format = labelFormat(60, 40, id + QStringLiteral(" 大米 一 高山"));

    // The file: queue keeps the job's PDF as it came: its text layer holds the characters.
    QString error;
    QVERIFY2(print(format, QStringLiteral("PDFFile"), &error), qPrintable(error));
    // The random id's width moves the line breaks: words are checked without them.
    const QString text = PdfFileQueue::waitForOutput(id).remove(QLatin1Char('\n'));
    QVERIFY2(!text.isEmpty(), "the label did not reach the PDFFile queue");
    for (const QString& word :
         {QStringLiteral("大米"), QStringLiteral("一"), QStringLiteral("高山")})
        QVERIFY2(text.contains(word), qPrintable(text));
    QVERIFY2(!text.contains(QChar(0x2F24)) && !text.contains(QChar(0x2F00)), qPrintable(text));

    // The PDF printer names its file after the job's title.
    const QString pdfFolder = QDir::homePath() + QStringLiteral("/PDF");
    QVERIFY2(print(format, QStringLiteral("PDF"), &error, id + QStringLiteral(" ×2"), 2),
             qPrintable(error));
    QVERIFY(waitForQueue(QStringLiteral("PDF")));
    QStringList files;
    for (int i = 0; i < 100 && files.isEmpty(); ++i) {
        files = QDir(pdfFolder).entryList({id + QStringLiteral("*.pdf")}, QDir::Files);
        if (files.isEmpty())
            QTest::qWait(100);
    }
    QVERIFY2(!files.isEmpty(), qPrintable(QDir(pdfFolder).entryList().join(QLatin1Char(' '))));
    QFile::remove(QDir(pdfFolder).filePath(files.front()));
}

void TestLabelPrinters::driverlessPrinter()
{
    if (!queueExists(QStringLiteral("Driverless")))
        QSKIP("driverless queue not set up (tools/start-ippeveprinter.sh)");
    const QString spool = QStringLiteral("/var/spool/ferrovane-ipp");
    // A restarted printer numbers its jobs from 1 again: a file is new by name or by time.
    QHash<QString, QDateTime> before;
    for (const QFileInfo& info : QDir(spool).entryInfoList(QDir::Files))
        before.insert(info.fileName(), info.lastModified());
    QString error;
    QVERIFY2(
        print(labelFormat(70, 40, QStringLiteral("IPP")), QStringLiteral("Driverless"), &error),
        qPrintable(error));
    QVERIFY(waitForQueue(QStringLiteral("Driverless")));
    QString received;
    for (int i = 0; i < 100 && received.isEmpty(); ++i) {
        for (const QFileInfo& info : QDir(spool).entryInfoList(QDir::Files, QDir::Time)) {
            if (!before.contains(info.fileName()) ||
                before.value(info.fileName()) != info.lastModified()) {
                received = info.filePath();
                break;
            }
        }
        if (received.isEmpty())
            QTest::qWait(100);
    }
    QVERIFY2(!received.isEmpty(), "the printer kept no job");
    QTest::qWait(300); // the printer finishes writing the file
    QFile file(received);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(1796 + 4);
    const auto integer = [&head](int offset) {
        const uchar* p = reinterpret_cast<const uchar*>(head.constData()) + offset;
        return int(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]);
    };
    // The raster the printer asked for: PWG raster (sync word, then the page header with
    // HWResolution at 276 and cupsWidth, cupsHeight at 372) or Apple raster (file header,
    // then the page header with width, height and resolution at 24), big-endian integers.
    int dpi = 0, width = 0, height = 0;
    if (head.startsWith("RaS2") && head.size() >= 1800) {
        dpi = integer(4 + 276);
        width = integer(4 + 372);
        height = integer(4 + 376);
    } else if (head.startsWith(QByteArray("UNIRAST\0", 8)) && head.size() >= 36) {
        width = integer(24);
        height = integer(28);
        dpi = integer(32);
    } else {
        QFAIL(head.left(16).toHex().constData());
    }
    QCOMPARE(dpi, 203);
    QVERIFY2(qAbs(width - dots(70)) <= 2, qPrintable(QString::number(width)));
    QVERIFY2(qAbs(height - dots(40)) <= 2, qPrintable(QString::number(height)));
}

QTEST_MAIN(TestLabelPrinters)
#include "tst_label_printers.moc"
