#include "common/ui/TUAppUi.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/BarcodeKinds.h"
#include "report/designer/DisplayFormatEditor.h"
#include "report/designer/LabelSetupDialog.h"
#include "report/designer/TfrxDesigner.h"
#include "report/render/ReportEngine.h"
#include "tests/support/OutputProbe.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Two records, so a row of two labels prints both.
const QByteArray Request = R"({"printData":[{"uiObjName":"Goods","isMaster":"true",
"fieldList":[{"fieldName":"NAME","fieldDes":"Name","dataType":"1","dataWidth":"20"}],
"forPrint":[{"NAME":"APPLE-01"},{"NAME":"PEAR-02"}]}]})";

QString labelrender(const QStringList& args)
{
    QProcess process;
    process.setProgram(QStringLiteral(FERROVANE_DIST_DIR "/labelrender"));
    process.setArguments(args);
    process.start();
    if (!process.waitForFinished(120000))
        return QStringLiteral("labelrender did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return QString();
}
} // namespace

class TstLabelSetup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void newLabelRendersAtItsSize_data();
    void newLabelRendersAtItsSize();
    void setupReadsBackFromPage();
    void dialog();
    void barcodeKindsRenderAndDecode();
    void displayFormatsPrint_data();
    void displayFormatsPrint();
};

void TstLabelSetup::cleanup()
{
    LabelSetupDialog::SetAnswerer(nullptr);
    TUAppUi::SetMessageBoxAnswerer(nullptr);
}

void TstLabelSetup::newLabelRendersAtItsSize_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("gap");
    for (const QSizeF& size : LabelSetup::stockSizes()) {
        QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())))
            << size.width() << size.height() << 1 << 0.0;
    }
    QTest::newRow("57.5x32, two across") << 57.5 << 32.0 << 2 << 0.0;
    QTest::newRow("40x30, three across with gaps") << 40.0 << 30.0 << 3 << 2.0;
}

void TstLabelSetup::newLabelRendersAtItsSize()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, columns);
    QFETCH(double, gap);
    if (!OutputProbe::haveTool(QStringLiteral("pdfinfo")) ||
        !OutputProbe::haveTool(QStringLiteral("pdftotext")))
        QSKIP("pdfinfo/pdftotext (poppler-utils) missing");
    LabelSetupDialog::SetAnswerer([&](LabelSetup* s) {
        s->widthMm = width;
        s->heightMm = height;
        s->columns = columns;
        s->columnGapMm = gap;
        return true;
    });
    TfrxReport report;
    TfrxDesigner designer;
    designer.NewLabel(report);
    QCOMPARE(report.Pages().size(), 1);
    TfrxReportPage* page = report.Pages().first();
    const double paperWidth = columns * width + (columns - 1) * gap;
    QCOMPARE(page->paperWidth(), paperWidth);
    QCOMPARE(page->paperHeight(), height);
    QCOMPARE(page->leftMargin(), 0.0); // labels print to their edges
    TfrxBand* band = page->bands().value(0);
    QVERIFY(band && band->isDataBand());
    QCOMPARE(band->columns() > 1 ? band->columns() : 1, columns);
    // The band on the request's data, a text with the record's name in each label.
    band->removeProp(QStringLiteral("RowCount"));
    band->setDataSetName(QStringLiteral("Goods"));
    auto memo = std::make_unique<TfrxMemoView>();
    memo->setName(QStringLiteral("Memo1"));
    memo->setRect(QRectF(4, 4, Frx::mmToPx(width) - 8, 20));
    memo->setMemoText(QStringLiteral("[Goods.\"Name\"]"));
    band->addChild(std::move(memo));

    QTemporaryDir dir;
    const QString format = dir.filePath(QStringLiteral("label.fr3"));
    QVERIFY(report.SaveToFile(format));
    const QString request = dir.filePath(QStringLiteral("request.json"));
    QFile file(request);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Request);
    file.close();
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    const QString failure =
        labelrender({QStringLiteral("--report"), format, QStringLiteral("--request"), request,
                     QStringLiteral("--out"), pdf});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QSizeF printed = OutputProbe::pdfPageSizeMm(pdf);
    QVERIFY2(qAbs(printed.width() - paperWidth) < 0.5 && qAbs(printed.height() - height) < 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(printed.width()).arg(printed.height())));
    const QString text = OutputProbe::pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("APPLE-01")) && text.contains(QStringLiteral("PEAR-02")),
             qPrintable(text));
    // Labels across share one row: both records on one page.
    QCOMPARE(OutputProbe::pdfPageCount(pdf), columns > 1 ? 1 : 2);
}

void TstLabelSetup::setupReadsBackFromPage()
{
    LabelSetup setup;
    setup.widthMm = 57.5;
    setup.heightMm = 32;
    setup.columns = 2;
    setup.columnGapMm = 3;
    setup.leftMm = 1;
    LabelSetupDialog::SetAnswerer([&](LabelSetup* s) {
        *s = setup;
        return true;
    });
    TfrxReport report;
    TfrxDesigner().NewLabel(report);
    const LabelSetup back = LabelSetup::fromPage(*report.Pages().first());
    QCOMPARE(back.widthMm, 57.5);
    QCOMPARE(back.heightMm, 32.0);
    QCOMPARE(back.columns, 2);
    QVERIFY(qAbs(back.columnGapMm - 3) < 0.01);
    QCOMPARE(back.leftMm, 1.0);

    // Turned: the page is as wide as the label is high.
    setup.landscape = true;
    setup.columns = 1;
    setup.applyTo(*report.Pages().first());
    QCOMPARE(report.Pages().first()->paperWidth(), 32.0);
    QCOMPARE(report.Pages().first()->paperHeight(), 57.5);
    QCOMPARE(LabelSetup::fromPage(*report.Pages().first()).widthMm, 57.5);
}

void TstLabelSetup::dialog()
{
    QStringList boxes;
    TUAppUi::SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes << r.text;
        return MsgResult::IDOK;
    });
    LabelSetupDialog dialog{LabelSetup()};
    // The default is a label stock, not a sheet of paper.
    QCOMPARE(dialog.stockEdit()->currentText(), QStringLiteral("60 × 40 mm"));
    QCOMPARE(dialog.stockEdit()->count(), LabelSetup::stockSizes().size() + 1);
    dialog.stockEdit()->setCurrentIndex(6);
    emit dialog.stockEdit()->activated(6);
    QCOMPARE(dialog.setup().widthMm, 100.0);
    QCOMPARE(dialog.setup().heightMm, 150.0);
    QCOMPARE(dialog.setup().leftMm, 0.0);

    LabelSetup wrong;
    wrong.leftMm = 40;
    wrong.rightMm = 30;
    LabelSetupDialog refusing(wrong);
    refusing.show();
    refusing.accept();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(refusing.isVisible());
    QCOMPARE(refusing.result(), int(QDialog::Rejected));
}

void TstLabelSetup::barcodeKindsRenderAndDecode()
{
    // What zbarimg calls the kinds it reads, and the data it reads back from the sample.
    const QHash<QString, QString> readable = {
        {"bcCode128", "CODE-128:6901234567892"},
        {"bcCodeEAN13", "EAN-13:6901234567892"},
        {"bcCodeEAN8", "EAN-8:96385074"},
        {"bcCodeUPC_A", "EAN-13:0012345678905"},
        {"bcCode39", "CODE-39:ABC-1234"},
        {"bcCode93", "CODE-93:ABC-1234"},
        {"bcCodeQR", "QR-Code:https://example.invalid/t/0001"},
        {"bcCode_2_5_interleaved", "I2/5:12345678"},
        {"bcCodeISBN", "EAN-13:9787111213826"},
        {"bcGS1DataBarE", "DataBar-Exp:0106901234567892"},
    };
    const bool zbar = OutputProbe::haveTool(QStringLiteral("zbarimg"));
    QStringList failures;
    QTemporaryDir dir;
    for (const BarcodeKinds::Kind& kind : BarcodeKinds::all()) {
        TfrxReport report;
        auto page = std::make_unique<TfrxReportPage>();
        page->setName(QStringLiteral("Page1"));
        page->setPaperSize(120, 80);
        page->setMargins(5, 5, 5, 5);
        std::unique_ptr<TfrxView> code = BarcodeKinds::create(kind.barType);
        QVERIFY2(code, qPrintable(kind.barType));
        code->setName(QStringLiteral("Code1"));
        code->setRect(QRectF(QPointF(10, 10), code->rect().size()));
        page->addChild(std::move(code));
        report.Root().addChild(std::move(page));
        // Saved and read back: what the designer stores is what prints.
        TfrxReport stored;
        QVERIFY(stored.LoadFromData(report.SaveToData()));
        ReportEngine engine(stored);
        const QString png = dir.filePath(kind.barType + QStringLiteral(".png"));
        QStringList files;
        // The encoder refuses data a symbology cannot hold: rendering is its check.
        if (!engine.exportPng(png, 300, &files) || files.isEmpty() || !engine.errors().isEmpty()) {
            failures << kind.barType + QStringLiteral(": ") + engine.errorString() +
                            engine.errors().join(';');
            continue;
        }
        if (zbar && readable.contains(kind.barType)) {
            const QStringList read = OutputProbe::decodeBarcodes(files.first());
            if (!read.contains(readable.value(kind.barType)))
                failures << kind.barType + QStringLiteral(" read as ") + read.join(',');
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    QVERIFY(BarcodeKinds::all().size() >= 40);
    // A new 2D object is a QR code, the list's first 2D kind.
    for (const BarcodeKinds::Kind& kind : BarcodeKinds::all()) {
        if (kind.twoD) {
            QCOMPARE(kind.barType, QStringLiteral("bcCodeQR"));
            break;
        }
    }
}

void TstLabelSetup::displayFormatsPrint_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    QTest::newRow("price, two decimals")
        << QStringLiteral("数字：两位小数") << QStringLiteral("[Goods.\"Price\"]")
        << QStringLiteral("89.90");
    QTest::newRow("date pattern") << QStringLiteral("日期：2024/03/05")
                                  << QStringLiteral("[EncodeDate(2026, 7, 9)]")
                                  << QStringLiteral("2026/07/09");
}

void TstLabelSetup::displayFormatsPrint()
{
    QFETCH(QString, preset);
    QFETCH(QString, text);
    QFETCH(QString, printed);
    if (!OutputProbe::haveTool(QStringLiteral("pdftotext")))
        QSKIP("pdftotext (poppler-utils) missing");
    LabelSetupDialog::SetAnswerer([](LabelSetup*) { return true; });
    TfrxReport report;
    TfrxDesigner().NewLabel(report);
    TfrxBand* band = report.Pages().first()->bands().first();
    band->removeProp(QStringLiteral("RowCount"));
    band->setDataSetName(QStringLiteral("Goods"));
    auto memo = std::make_unique<TfrxMemoView>();
    memo->setName(QStringLiteral("Memo1"));
    memo->setRect(QRectF(4, 4, 180, 24));
    memo->setMemoText(text);
    Frx::DisplayFormat format;
    for (const auto& p : DisplayFormatEditor::presets()) {
        if (p.title == preset)
            format = p.format;
    }
    QVERIFY(format.isSet);
    memo->setDisplayFormat(format);
    band->addChild(std::move(memo));
    QTemporaryDir dir;
    const QString formatFile = dir.filePath(QStringLiteral("label.fr3"));
    QVERIFY(report.SaveToFile(formatFile));
    QFile request(dir.filePath(QStringLiteral("request.json")));
    QVERIFY(request.open(QIODevice::WriteOnly));
    request.write(R"({"printData":[{"uiObjName":"Goods","isMaster":"true",
"fieldList":[{"fieldName":"PRICE","fieldDes":"Price","dataType":"0","dataWidth":"12"}],
"forPrint":[{"PRICE":"89.9"}]}]})");
    request.close();
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    const QString failure =
        labelrender({QStringLiteral("--report"), formatFile, QStringLiteral("--request"),
                     request.fileName(), QStringLiteral("--out"), pdf});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString out = OutputProbe::pdfText(pdf);
    QVERIFY2(out.contains(printed), qPrintable(out));
}

QTEST_MAIN(TstLabelSetup)
#include "tst_label_setup.moc"
