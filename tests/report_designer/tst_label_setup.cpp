#include "common/TUApp.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/LabelSetupDialog.h"
#include "report/designer/TfrxDesigner.h"
#include "tests/report_render/OutputProbe.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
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
};

void TstLabelSetup::cleanup()
{
    LabelSetupDialog::SetAnswerer(nullptr);
    TUApp::SetMessageBoxAnswerer(nullptr);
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
    TUApp::SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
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

QTEST_MAIN(TstLabelSetup)
#include "tst_label_setup.moc"
