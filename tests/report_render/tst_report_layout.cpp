#include "ReportFixture.h"
#include "tests/support/OutputProbe.h"

#include "plugins/label/TLabelBinding.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxReport.h"
#include "report/print/PageView.h"
#include "report/print/PreviewWindow.h"
#include "report/print/ReportPrinter.h"
#include "tests/support/PdfFileQueue.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <nlohmann/json.hpp>

namespace {

QString dataFile(const QString& name)
{
    return QStringLiteral(FERROVANE_TEST_DATA_DIR "/") + name;
}

// pdftotext writes some ideographs as the CJK radicals that share their glyph; NFKC folds
// those back to the ideographs people type.
QString pageText(const QString& pdf, int page)
{
    QProcess process;
    process.start("pdftotext",
                  {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC);
}

void verifyInOrder(const QString& text, const QStringList& tokens)
{
    qsizetype at = 0;
    for (const QString& token : tokens) {
        const qsizetype found = text.indexOf(token, at);
        QVERIFY2(found >= 0,
                 qPrintable(
                     QString("%1 missing after position %2 in:\n%3").arg(token).arg(at).arg(text)));
        at = found + token.size();
    }
}

// A label request bound to the report the way the label plug-in binds it.
struct BoundRequest
{
    TClientDataSet master;
    std::unique_ptr<TLabelBinding> binding;
};

bool bindRequest(TfrxReport& report, const QString& formatPath, const QString& requestPath,
                 BoundRequest* bound, QString* error)
{
    QFile file(requestPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    const auto request =
        TLabelBinding::Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    bound->binding = std::make_unique<TLabelBinding>(report);
    QString step;
    return bound->binding->BindDataBlocks(&request.at("printData"), bound->master, &step, error) &&
           report.LoadFromFile(formatPath, error) &&
           bound->binding->SetVariables(&request.at("variables"), error);
}

// Two master records on an 80 mm wide page, each with a detail band of detailRows records
// and the bands given to stand before and after the detail band.
QString masterDetailFormat(double heightMm, const QString& beforeDetail, int detailRows,
                           const QString& afterDetail)
{
    return onePageFormat(80, heightMm,
                         QStringLiteral(R"(
    <TfrxMasterData Name="Master" Height="20" Left="0" Top="0" Width="300" RowCount="2">
      <TfrxMemoView Name="M" Left="0" Top="0" Width="200" Height="20" Text="MASTER-[Line#]"/>
    </TfrxMasterData>%1
    <TfrxDetailData Name="Detail" Height="20" Left="0" Top="60" Width="300" RowCount="%2">
      <TfrxMemoView Name="D" Left="20" Top="0" Width="200" Height="20" Text="DETAIL-[Line#]"/>
    </TfrxDetailData>%3)")
                             .arg(beforeDetail, QString::number(detailRows), afterDetail));
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bandsFlowOverPages();
    void detailBandFollowsEachMasterRecord();
    void columns_data();
    void columns();
    void groups_data();
    void groups();
    void badGroupConditionStopsPreparation();
    void groupsOfADetailBandRestartWithEachMaster();
    void masterBandPrintsOnePagePerRecord();
    void perExpressionFormats();
    void objectsOnThePage();
    void failingExpressionStopsPreparation();
    void userFunctionsAnswerThroughTheReport();
    void undrawnObjectsAreReportedOnce();
    void textFeatures();
    void framesFillsAndShadows();
    void arrowsClippingAndAutoWidth();
    void unknownPrinterFailsWithoutPrinting();
    void printsThroughCups();
    void labelsOfStandardPaperSizesKeepTheirSize_data();
    void labelsOfStandardPaperSizesKeepTheirSize();
    void printDialogIsAnswered();
    void previewShowsPreparedPages();

private:
    QTemporaryDir m_dir;
};

void TestReportLayout::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!OutputProbe::haveTool("pdftotext") || !OutputProbe::haveTool("zbarimg"))
        QSKIP("poppler-utils and zbar-tools are needed to read the output back");
}

void TestReportLayout::bandsFlowOverPages()
{
    ReportFixture fixture;
    QVERIFY2(fixture.loadFile(dataFile("bands.fr3")), qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath("bands.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    QCOMPARE(OutputProbe::pdfPageCount(pdf), 2);

    // The third row does not fit under the page footer and opens page 2; the title prints
    // once, the page header and footer on every page, the summary at the very end.
    const QString first = pageText(pdf, 1);
    verifyInOrder(first, {"TITLE-TEXT", "HEADER-P1", "COLUMNS-HEAD", "ROW-1", "CHILD-1", "ROW-2",
                          "CHILD-2", "PAGEFOOT-1/2"});
    QVERIFY(!first.contains("ROW-3"));
    const QString second = pageText(pdf, 2);
    verifyInOrder(second, {"HEADER-P2", "ROW-3", "CHILD-3", "ROW-4", "CHILD-4", "FOOTER-SUM",
                           "SUMMARY-END", "PAGEFOOT-2/2"});
    QVERIFY(!second.contains("TITLE-TEXT"));
    QVERIFY(!second.contains("COLUMNS-HEAD"));

    // A data header that asks for it comes again under the page header of a new page.
    QString text = QString::fromUtf8(TestFiles::read(dataFile("bands.fr3")));
    text.replace("Name=\"DataHeader\"", "Name=\"DataHeader\" ReprintOnNewPage=\"True\"");
    ReportFixture reprinting;
    QVERIFY2(reprinting.load(text), qPrintable(reprinting.error()));
    const QString pdf2 = m_dir.filePath("bands-reprint.pdf");
    QVERIFY2(reprinting.exportPdf(pdf2), qPrintable(reprinting.error()));
    verifyInOrder(pageText(pdf2, 2), {"HEADER-P2", "COLUMNS-HEAD", "ROW-3"});
}

void TestReportLayout::detailBandFollowsEachMasterRecord()
{
    const QString format = masterDetailFormat(100, R"(
    <TfrxHeader Name="DetailHead" Height="20" Left="0" Top="30" Width="300">
      <TfrxMemoView Name="H" Left="20" Top="0" Width="200" Height="20" Text="DETAIL-HEAD"/>
    </TfrxHeader>)",
                                              2, R"(
    <TfrxFooter Name="DetailFoot" Height="20" Left="0" Top="90" Width="300">
      <TfrxMemoView Name="F" Left="20" Top="0" Width="200" Height="20" Text="DETAIL-FOOT"/>
    </TfrxFooter>
    <TfrxFooter Name="MasterFoot" Height="20" Left="0" Top="120" Width="300">
      <TfrxMemoView Name="G" Left="0" Top="0" Width="200" Height="20" Text="MASTER-FOOT"/>
    </TfrxFooter>)");
    ReportFixture fixture;
    QVERIFY2(fixture.load(format), qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath("detail.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    const QString text = pageText(pdf, 1);
    verifyInOrder(text,
                  {"MASTER-1", "DETAIL-HEAD", "DETAIL-1", "DETAIL-2", "DETAIL-FOOT", "MASTER-2",
                   "DETAIL-HEAD", "DETAIL-1", "DETAIL-2", "DETAIL-FOOT", "MASTER-FOOT"});
    QCOMPARE(text.count("MASTER-FOOT"), 1);
}

void TestReportLayout::columns_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("firstPageLines");
    // Page columns fill down, then across; band columns across, then down.
    QTest::newRow("page columns") << "page_columns.fr3" << 2 << QStringList{"R1   R3", "R2   R4"};
    QTest::newRow("band columns") << "band_columns.fr3" << 1
                                  << QStringList{"C1   C2   C3", "C4   C5"};
    // Column headers on top of each column under the page header, column footers at the
    // foot of each column above the page footer.
    QTest::newRow("page columns with column bands")
        << "column_bands.fr3" << 2 << QStringList{"PAGEHEAD", "COLHEAD COLHEAD", "R1 R4",   "R2 R5",
                                                  "R3 R6",    "COLFOOT COLFOOT", "PAGEFOOT"};
}

void TestReportLayout::columns()
{
    QFETCH(QString, format);
    QFETCH(int, pages);
    QFETCH(QStringList, firstPageLines);
    ReportFixture fixture;
    QVERIFY2(fixture.loadFile(dataFile(format)), qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath(format + ".pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    QCOMPARE(OutputProbe::pdfPageCount(pdf), pages);
    QStringList lines = pageText(pdf, 1).split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.simplified();
    for (QString& expected : firstPageLines)
        expected = expected.simplified();
    QCOMPARE(lines.mid(0, firstPageLines.size()), firstPageLines);
}

void TestReportLayout::groups_data()
{
    QTest::addColumn<QString>("outerAttributes");
    QTest::addColumn<QString>("innerAttributes");
    QTest::addColumn<QString>("rowsAttributes");
    QTest::addColumn<int>("paperHeight");
    QTest::addColumn<QList<QStringList>>("pages");
    // groups.json: Cat A A A B B C C, Sub x x y y y z z. Each page's text holds its tokens in
    // order, the first at its top and the last at its bottom; tokens with a space between
    // them share a line. Line# runs on over the groups.
    const QString none;
    QTest::newRow("nested groups")
        << none << none << none << 200
        << QList<QStringList>{{"HEAD",        "CAT-A",       "SUB-x",    "ROW-a1-1", "ROW-a2-2",
                               "SUBEND-x",    "SUB-y",       "ROW-a3-3", "SUBEND-y", "CATEND-A-a3",
                               "CAT-B",       "SUB-y",       "ROW-b1-4", "ROW-b2-5", "SUBEND-y",
                               "CATEND-B-b2", "CAT-C",       "SUB-z",    "ROW-c1-6", "ROW-c2-7",
                               "SUBEND-z",    "CATEND-C-c2", "FOOT"}};
    QTest::newRow("each outer group on a new page")
        << "StartNewPage=\"True\"" << none << none << 200
        << QList<QStringList>{{"HEAD", "CAT-A", "SUB-x", "ROW-a1-1", "SUBEND-y", "CATEND-A-a3"},
                              {"CAT-B", "SUB-y", "ROW-b1-4", "ROW-b2-5", "CATEND-B-b2"},
                              {"CAT-C", "SUB-z", "ROW-c1-6", "CATEND-C-c2", "FOOT"}};
    // Five bands fit on a 27 mm page.
    QTest::newRow("outer header reprinted on new pages")
        << "ReprintOnNewPage=\"True\"" << none << none << 27
        << QList<QStringList>{{"HEAD", "CAT-A", "SUB-x", "ROW-a1-1", "ROW-a2-2"},
                              {"CAT-A", "SUBEND-x", "SUB-y", "ROW-a3-3", "SUBEND-y"},
                              {"CAT-A", "CATEND-A-a3", "CAT-B", "SUB-y", "ROW-b1-4"},
                              {"CAT-B", "ROW-b2-5", "SUBEND-y", "CATEND-B-b2", "CAT-C"},
                              {"CAT-C", "SUB-z", "ROW-c1-6", "ROW-c2-7", "SUBEND-z"},
                              {"CAT-C", "CATEND-C-c2", "FOOT"}};
    QTest::newRow("inner groups kept together")
        << none << "KeepTogether=\"True\"" << none << 27
        << QList<QStringList>{{"HEAD", "CAT-A"},
                              {"SUB-x", "ROW-a1-1", "ROW-a2-2", "SUBEND-x"},
                              {"SUB-y", "ROW-a3-3", "SUBEND-y", "CATEND-A-a3", "CAT-B"},
                              {"SUB-y", "ROW-b1-4", "ROW-b2-5", "SUBEND-y", "CATEND-B-b2"},
                              {"CAT-C", "SUB-z", "ROW-c1-6", "ROW-c2-7", "SUBEND-z"},
                              {"CATEND-C-c2", "FOOT"}};
    QTest::newRow("records on new pages take their group headers along")
        << none << none << "StartNewPage=\"True\"" << 200
        << QList<QStringList>{
               {"HEAD", "CAT-A", "SUB-x", "ROW-a1-1"},           {"ROW-a2-2", "SUBEND-x"},
               {"SUB-y", "ROW-a3-3", "SUBEND-y", "CATEND-A-a3"}, {"CAT-B", "SUB-y", "ROW-b1-4"},
               {"ROW-b2-5", "SUBEND-y", "CATEND-B-b2"},          {"CAT-C", "SUB-z", "ROW-c1-6"},
               {"ROW-c2-7", "SUBEND-z", "CATEND-C-c2", "FOOT"}};
    QTest::newRow("band columns start a row with each group")
        << none << none << "Columns=\"2\" ColumnWidth=\"150\"" << 200
        << QList<QStringList>{{"HEAD",
                               "CAT-A",
                               "SUB-x",
                               "ROW-a1-1 ROW-a2-2\n",
                               "SUBEND-x",
                               "SUB-y",
                               "ROW-a3-3\n",
                               "SUBEND-y",
                               "CATEND-A-a3",
                               "CAT-B",
                               "SUB-y",
                               "ROW-b1-4 ROW-b2-5\n",
                               "SUBEND-y",
                               "CATEND-B-b2",
                               "CAT-C",
                               "SUB-z",
                               "ROW-c1-6 ROW-c2-7\n",
                               "SUBEND-z",
                               "CATEND-C-c2",
                               "FOOT"}};
}

void TestReportLayout::groups()
{
    QFETCH(QString, outerAttributes);
    QFETCH(QString, innerAttributes);
    QFETCH(QString, rowsAttributes);
    QFETCH(int, paperHeight);
    QFETCH(QList<QStringList>, pages);
    QString text = QString::fromUtf8(TestFiles::read(dataFile("groups.fr3")));
    text.replace("Name=\"CatHead\"", "Name=\"CatHead\" " + outerAttributes);
    text.replace("Name=\"SubHead\"", "Name=\"SubHead\" " + innerAttributes);
    text.replace("Name=\"Rows\"", "Name=\"Rows\" " + rowsAttributes);
    text.replace("PaperHeight=\"200\"", QString("PaperHeight=\"%1\"").arg(paperHeight));
    const QString format = m_dir.filePath(QString("groups-%1.fr3").arg(QTest::currentDataTag()));
    QVERIFY(TestFiles::write(format, text.toUtf8()));

    ReportFixture fixture;
    BoundRequest bound;
    QString error;
    QVERIFY2(bindRequest(fixture.report(), format, dataFile("groups.json"), &bound, &error),
             qPrintable(error));
    const QString pdf = m_dir.filePath(QString("groups-%1.pdf").arg(QTest::currentDataTag()));
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    const QStringList warnings = fixture.engine().warnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n")));
    QCOMPARE(OutputProbe::pdfPageCount(pdf), int(pages.size()));
    for (int page = 1; page <= pages.size(); ++page) {
        const QString pageContent =
            pageText(pdf, page).replace(QRegularExpression(" {2,}"), " ").trimmed();
        const QStringList& tokens = pages[page - 1];
        verifyInOrder(pageContent, tokens);
        QVERIFY2(pageContent.startsWith(tokens.first()) && pageContent.endsWith(tokens.last()),
                 qPrintable(QString("page %1:\n%2").arg(page).arg(pageContent)));
    }
}

void TestReportLayout::badGroupConditionStopsPreparation()
{
    QString text = QString::fromUtf8(TestFiles::read(dataFile("groups.fr3")));
    text.replace("Condition=\"&#60;Items.&#34;Sub&#34;&#62;\"",
                 "Condition=\"&#60;Items.&#34;NoSuchField&#34;&#62;\"");
    const QString format = m_dir.filePath("groups-bad.fr3");
    QVERIFY(TestFiles::write(format, text.toUtf8()));

    ReportFixture fixture;
    BoundRequest bound;
    QString error;
    QVERIFY2(bindRequest(fixture.report(), format, dataFile("groups.json"), &bound, &error),
             qPrintable(error));
    const QString pdf = m_dir.filePath("groups-bad.pdf");
    QVERIFY(!fixture.exportPdf(pdf));
    QVERIFY2(fixture.error().contains("SubHead") && fixture.error().contains("NoSuchField"),
             qPrintable(fixture.error()));
    QVERIFY(!QFile::exists(pdf));
}

void TestReportLayout::groupsOfADetailBandRestartWithEachMaster()
{
    const QString format = masterDetailFormat(150, R"(
    <TfrxGroupHeader Name="Pairs" Height="20" Left="0" Top="30" Width="300" Condition="(&#60;Line#&#62; + 1) div 2">
      <TfrxMemoView Name="G" Left="10" Top="0" Width="200" Height="20" Text="PAIR-[(&#60;Line#&#62; + 1) div 2]"/>
    </TfrxGroupHeader>)",
                                              3, R"(
    <TfrxGroupFooter Name="PairsEnd" Height="20" Left="0" Top="90" Width="300">
      <TfrxMemoView Name="F" Left="10" Top="0" Width="200" Height="20" Text="PAIREND-[Line#]"/>
    </TfrxGroupFooter>)");
    ReportFixture fixture;
    QVERIFY2(fixture.load(format), qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath("detail-groups.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    QVERIFY2(fixture.engine().warnings().isEmpty(),
             qPrintable(fixture.engine().warnings().join("\n")));
    const QStringList oneMaster = {"PAIR-1", "DETAIL-1", "DETAIL-2", "PAIREND-2",
                                   "PAIR-2", "DETAIL-3", "PAIREND-3"};
    verifyInOrder(pageText(pdf, 1),
                  QStringList{"MASTER-1"} + oneMaster + QStringList{"MASTER-2"} + oneMaster);
}

void TestReportLayout::masterBandPrintsOnePagePerRecord()
{
    ReportFixture fixture;
    BoundRequest bound;
    QString error;
    QVERIFY2(bindRequest(fixture.report(), dataFile("master_pages.fr3"),
                         dataFile("master_pages.json"), &bound, &error),
             qPrintable(error));
    const QString pdf = m_dir.filePath("master.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    QCOMPARE(OutputProbe::pdfPageCount(pdf), 3);
    const QSizeF size = OutputProbe::pdfPageSizeMm(pdf, 3);
    QVERIFY2(qAbs(size.width() - 60) < 0.5 && qAbs(size.height() - 40) < 0.5,
             qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));

    const QStringList names = {"螺丝刀 Screwdriver", "扳手 Wrench", "锤子 Hammer"};
    const QStringList prices = {"12.50", "30.00", "45.25"};
    for (int page = 1; page <= 3; ++page) {
        const QString text = pageText(pdf, page);
        // Fields by their display label, the display format, a request variable that
        // replaced the format's own (quote kept), the line and page counters.
        verifyInOrder(text, {"品名: " + names[page - 1], "Price " + prices[page - 1],
                             QString("Batch Lot 'A7' line %1 page %1/3").arg(page)});
    }

    QStringList files;
    QVERIFY2(fixture.exportPng(m_dir.filePath("master.png"), 300, &files),
             qPrintable(fixture.error()));
    QCOMPARE(files.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QFileInfo(files[i]).fileName(), QString("master-%1.png").arg(i + 1));
        QCOMPARE(OutputProbe::decodeBarcodes(files[i]),
                 QStringList{QString("CODE-128:FV-000%1").arg(i + 1)});
    }
}

void TestReportLayout::perExpressionFormats()
{
    // Each expression takes its entry of the memo's format list; empty entries and those
    // past the end take the memo's own display format.
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(100, 30, R"(
    <TfrxMemoView Name="Values" Left="0" Top="0" Width="370" Height="20" Font.Height="-13" Font.Name="Arial" DisplayFormat.FormatStr="%2.2f" DisplayFormat.Kind="fkNumeric" Text="[1234.5] | [0.25] | [EncodeDate(2024, 3, 5)] | [7]">
      <Formats>
        <item FormatStr="#,##0.0" Kind="fkNumeric"/>
        <item/>
        <item FormatStr="dd.mm.yyyy" Kind="fkDateTime"/>
      </Formats>
    </TfrxMemoView>)")),
             qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath("formats.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    const QString text = pageText(pdf, 1);
    QVERIFY2(text.contains("1,234.5 | 0.25 | 05.03.2024 | 7.00"), qPrintable(text));
}

void TestReportLayout::objectsOnThePage()
{
    ReportFixture fixture;
    QVERIFY2(fixture.loadFile(dataFile("objects.fr3")), qPrintable(fixture.error()));

    const QString pdf = m_dir.filePath("objects.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    const QString text = pageText(pdf, 1);
    QVERIFY2(text.contains("标签打印 Label 3"), qPrintable(text));
    QVERIFY2(text.contains("Turned 90"), qPrintable(text));

    const QString png300 = m_dir.filePath("objects300.png");
    QVERIFY2(fixture.exportPng(png300, 300), qPrintable(fixture.error()));
    QCOMPARE(OutputProbe::decodeBarcodes(png300),
             QStringList({"EAN-13:6901234567892", "QR-Code:中文标签 QR 二维码"}));

    // At 96 dpi one pixel is one report unit; the page's margins (5 mm = 18.9 px) shift
    // every object.
    const QString png = m_dir.filePath("objects96.png");
    QVERIFY2(fixture.exportPng(png, 96), qPrintable(fixture.error()));
    const QImage image(png);
    const int m = 19;
    // Frame.Typ 5: left and top sides, 3 px wide; no right or bottom side.
    QVERIFY(OutputProbe::darkShare(image, {m + 9, m + 15, 2, 30}) > 0.9);
    QVERIFY(OutputProbe::darkShare(image, {m + 15, m + 9, 130, 2}) > 0.9);
    QCOMPARE(OutputProbe::darkShare(image, {m + 157, m + 15, 5, 30}), 0.0);
    QCOMPARE(OutputProbe::darkShare(image, {m + 15, m + 48, 130, 4}), 0.0);
    // Black ellipse: centre dark, box corners light.
    QVERIFY(OutputProbe::darkShare(image, {m + 220, m + 30, 20, 20}) > 0.99);
    QCOMPARE(OutputProbe::darkShare(image, {m + 181, m + 11, 8, 8}), 0.0);
    // Diamond: centre dark, corners light.
    QVERIFY(OutputProbe::darkShare(image, {m + 40, m + 100, 20, 20}) > 0.99);
    QCOMPARE(OutputProbe::darkShare(image, {m + 11, m + 71, 12, 12}), 0.0);
    // Horizontal and vertical lines 4 px wide.
    QVERIFY(OutputProbe::darkShare(image, {m + 110, m + 99, 60, 2}) > 0.99);
    QVERIFY(OutputProbe::darkShare(image, {m + 199, m + 90, 2, 40}) > 0.99);
    // Picture 40 x 20, left half black, kept in proportion in an 80 x 40 box.
    QVERIFY(OutputProbe::darkShare(image, {m + 14, m + 164, 32, 32}) > 0.99);
    QCOMPARE(OutputProbe::darkShare(image, {m + 54, m + 164, 32, 32}), 0.0);
}

void TestReportLayout::failingExpressionStopsPreparation()
{
    ReportFixture fixture;
    QVERIFY2(fixture.loadFile(dataFile("bad_expression.fr3")), qPrintable(fixture.error()));
    QList<QStringList> told;
    ReportEngine& engine = fixture.engine();
    engine.setErrorHandler([&told](const QStringList& errors) { told << errors; });
    QVERIFY(!engine.PrepareReport());
    QVERIFY(engine.preparedPages().empty());
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first(), engine.errors());
    QCOMPARE(engine.errors().size(), 1);
    QVERIFY2(engine.errors().first().contains("BadMemo") &&
                 engine.errors().first().contains("NoSuchFunction"),
             qPrintable(engine.errors().first()));

    const QString pdf = m_dir.filePath("bad.pdf");
    QVERIFY(!engine.exportPdf(pdf));
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!engine.exportPng(m_dir.filePath("bad.png"), 96));
    QVERIFY(QDir(m_dir.path()).entryList({"bad*"}, QDir::Files).isEmpty());
}

void TestReportLayout::userFunctionsAnswerThroughTheReport()
{
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(50, 30, R"(
    <TfrxMemoView Name="M" Left="0" Top="0" Width="180" Height="20" Text="Twice [twice(21)] [IIF(Twice(1) = 2, 'yes', 'no')]"/>)")),
             qPrintable(fixture.error()));
    TfrxReport& report = fixture.report();
    QVERIFY(report.AddFunction("function Twice(n: Integer): Integer", "自定义函数", "doubles"));
    QStringList calls;
    report.OnUserFunction = [&calls](const QString& name, const QVariantList& params) {
        calls << name;
        return QVariant(params.value(0).toInt() * 2);
    };
    const QString pdf = m_dir.filePath("functions.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    QVERIFY2(pageText(pdf, 1).contains("Twice 42 yes"), qPrintable(pageText(pdf, 1)));
    QCOMPARE(calls.size(), 2);
}

void TestReportLayout::undrawnObjectsAreReportedOnce()
{
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(50, 30, R"(
    <TfrxRichView Name="Rich1" Left="0" Top="0" Width="50" Height="20"/>
    <TfrxRichView Name="Rich2" Left="0" Top="20" Width="50" Height="20"/>
    <TfrxMemoView Name="M" Left="0" Top="40" Width="180" Height="20" Text="still drawn"/>)")),
             qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath("rich.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    const QStringList warnings = fixture.engine().warnings();
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains("TfrxRichView"));
    QVERIFY(pageText(pdf, 1).contains("still drawn"));
    // The object stays in the format.
    QVERIFY(fixture.report().SaveToData().contains("Rich2"));
}

void TestReportLayout::textFeatures()
{
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(80, 60, R"(
    <TfrxMasterData Name="Band" Height="30" Left="0" Top="0" Width="300" RowCount="1" Stretched="True">
      <TfrxMemoView Name="Long" Left="10" Top="5" Width="120" Height="20" StretchMode="smActualHeight" Frame.Typ="15" Frame.Width="2" Text="one two three four five six seven eight nine ten eleven twelve"/>
      <TfrxMemoView Name="Html" Left="150" Top="5" Width="150" Height="20" AllowHTMLTags="True" Text="&lt;b&gt;BOLD&lt;/b&gt; and &lt;i&gt;it&lt;/i&gt;"/>
      <TfrxMemoView Name="Zero" Left="150" Top="30" Width="150" Height="20" HideZeros="True" Text="Z[0]Z [5]"/>
      <TfrxMemoView Name="Plain" Left="150" Top="55" Width="150" Height="20" AllowExpressions="False" Text="[not evaluated]"/>
    </TfrxMasterData>
    <TfrxChild Name="Unused" Height="10" Left="0" Top="100" Width="300"/>
    <TfrxFooter Name="After" Height="20" Left="0" Top="120" Width="300">
      <TfrxMemoView Name="AfterMemo" Left="10" Top="0" Width="200" Height="20" Text="AFTER"/>
    </TfrxFooter>)")),
             qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath("text.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    const QString text = pageText(pdf, 1);
    QVERIFY2(text.contains("BOLD and it") && !text.contains("<b>"), qPrintable(text));
    QVERIFY2(text.contains("ZZ 5"), qPrintable(text));
    QVERIFY2(text.contains("[not evaluated]"), qPrintable(text));

    const QString png = m_dir.filePath("text.png");
    QVERIFY2(fixture.exportPng(png, 96), qPrintable(fixture.error()));
    const QImage image(png);
    // The memo grew to hold its wrapped lines (its frame reaches far below its designed
    // 20 px), and the band grew with it: the footer's text starts below the frame.
    QVERIFY(OutputProbe::darkShare(image, {9, 30, 2, 30}) > 0.9);
    int frameBottom = 0;
    for (int y = 5; y < image.height(); ++y) {
        if (OutputProbe::darkShare(image, {20, y, 100, 1}) > 0.9)
            frameBottom = y;
    }
    QVERIFY2(frameBottom > 60, qPrintable(QString::number(frameBottom)));
    int footerTop = -1;
    for (int y = frameBottom + 2; y < image.height() && footerTop < 0; ++y) {
        if (OutputProbe::darkShare(image, {12, y, 40, 1}) > 0)
            footerTop = y;
    }
    QVERIFY2(footerTop > frameBottom, qPrintable(QString::number(footerTop)));
}

void TestReportLayout::framesFillsAndShadows()
{
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(80, 40, R"(
    <TfrxMemoView Name="Boxed" Left="20" Top="20" Width="100" Height="60" Fill.BackColor="255" Frame.Typ="15" Frame.Width="1" Frame.LeftLine.Width="8" Frame.DropShadow="True" Frame.ShadowWidth="6" Text=""/>
    <TfrxShapeView Name="Hatched" Left="160" Top="20" Width="100" Height="60" Fill.Style="bsHorizontal" Fill.ForeColor="0" Frame.Width="0" Shape="skRectangle"/>
    <TfrxMemoView Name="Faded" Left="160" Top="100" Width="100" Height="30" FillType="ftGradient" Fill.StartColor="16777215" Fill.EndColor="0" Fill.GradientStyle="gsHorizontal" Text=""/>)")),
             qPrintable(fixture.error()));
    const QString png = m_dir.filePath("fills.png");
    QVERIFY2(fixture.exportPng(png, 96), qPrintable(fixture.error()));
    const QImage image(png);
    // Red background (colours are BGR in formats), inside the frame.
    QCOMPARE(QColor(image.pixel(70, 50)), QColor(Qt::red));
    // The left side is 8 px wide, the others 1 px.
    QVERIFY(OutputProbe::darkShare(image, {17, 30, 6, 40}) > 0.99);
    QVERIFY(OutputProbe::darkShare(image, {119, 30, 2, 40}) >= 0.5);
    QCOMPARE(OutputProbe::darkShare(image, {115, 30, 2, 40}), 0.0);
    // Drop shadow to the right and below, offset by its width.
    QVERIFY(OutputProbe::darkShare(image, {121, 30, 4, 40}) > 0.99);
    QVERIFY(OutputProbe::darkShare(image, {40, 81, 70, 4}) > 0.99);
    QCOMPARE(OutputProbe::darkShare(image, {121, 20, 4, 4}), 0.0);
    // Horizontal hatching: some rows dark, some light, no vertical structure.
    int darkRows = 0;
    int lightRows = 0;
    for (int y = 22; y < 78; ++y) {
        const double share = OutputProbe::darkShare(image, {165, y, 90, 1});
        darkRows += share > 0.99;
        lightRows += share == 0.0;
    }
    QVERIFY2(darkRows > 3 && lightRows > 3,
             qPrintable(QString("%1 %2").arg(darkRows).arg(lightRows)));
    // Gradient from white on the left to black on the right.
    QVERIFY(qGray(image.pixel(163, 115)) > 200);
    QVERIFY(qGray(image.pixel(257, 115)) < 55);
}

void TestReportLayout::arrowsClippingAndAutoWidth()
{
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(100, 50, R"(
    <TfrxLineView Name="Arrow" Left="20" Top="20" Width="200" Height="0" ArrowEnd="True" ArrowLength="20" ArrowWidth="8" Frame.Typ="4"/>
    <TfrxMemoView Name="Cut" Left="20" Top="50" Width="40" Height="20" WordWrap="False" Font.Height="-16" Text="WWWWWWWWWW"/>
    <TfrxMemoView Name="Spill" Left="20" Top="80" Width="40" Height="20" WordWrap="False" Clipped="False" Font.Height="-16" Text="WWWWWWWWWW"/>
    <TfrxMemoView Name="Fit" Left="20" Top="120" Width="300" Height="20" AutoWidth="True" Frame.Typ="15" Text="AB"/>)")),
             qPrintable(fixture.error()));
    const QString png = m_dir.filePath("arrows.png");
    QVERIFY2(fixture.exportPng(png, 96), qPrintable(fixture.error()));
    const QImage image(png);
    // An arrow head at the end only.
    QVERIFY(OutputProbe::darkShare(image, {205, 16, 8, 2}) > 0.5);
    QCOMPARE(OutputProbe::darkShare(image, {22, 14, 12, 4}), 0.0);
    // Clipped text stops at its box; unclipped text runs on.
    QCOMPARE(OutputProbe::darkShare(image, {62, 52, 60, 16}), 0.0);
    QVERIFY(OutputProbe::darkShare(image, {62, 82, 60, 16}) > 0.1);
    // The box shrinks to "AB": no frame at the designed right edge, one close to the text.
    QCOMPARE(OutputProbe::darkShare(image, {310, 125, 15, 10}), 0.0);
    QVERIFY(OutputProbe::darkShare(image, {35, 125, 20, 10}) > 0.03);
}

void TestReportLayout::unknownPrinterFailsWithoutPrinting()
{
    ReportFixture fixture;
    QVERIFY2(fixture.loadFile(dataFile("band_columns.fr3")), qPrintable(fixture.error()));
    TfrxReport& report = fixture.report();
    report.SetPrinterName("NoSuchPrinter-4711");
    report.SetShowDialog(false);
    bool called = false;
    report.OnPrintReport = [&called](const QString&) { called = true; };
    QVERIFY(!ReportPrinter(fixture.engine()).Print());
    QVERIFY2(fixture.error().contains("NoSuchPrinter-4711"), qPrintable(fixture.error()));
    QVERIFY(!called);
}

void TestReportLayout::printsThroughCups()
{
    if (!PdfFileQueue::isSetUp())
        QSKIP("CUPS queue PDFFile is not set up (tools/start-cups.sh)");
    const QString spooled = PdfFileQueue::outputPath();
    QFile::remove(spooled);

    ReportFixture fixture;
    TfrxReport& report = fixture.report();
    BoundRequest bound;
    QString error;
    QVERIFY2(bindRequest(report, dataFile("master_pages.fr3"), dataFile("master_pages.json"),
                         &bound, &error),
             qPrintable(error));
    report.SetPrinterName("PDFFile");
    report.SetShowDialog(false);
    report.SetCopies(2);
    QString printedOn;
    report.OnPrintReport = [&printedOn](const QString& printer) { printedOn = printer; };
    // Prepared first, as the label plug-in does; the other print tests stream.
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    QVERIFY2(ReportPrinter(fixture.engine()).Print(), qPrintable(fixture.error()));
    QCOMPARE(printedOn, QString("PDFFile"));

    // The job is done when the queue is empty and the file: device has written the PDF.
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            QProcess queue;
            queue.start("lpstat", {"-W", "not-completed", "-o", "PDFFile"});
            queue.waitForFinished(10000);
            return queue.readAllStandardOutput().trimmed().isEmpty();
        }() &&
            QFileInfo(spooled).size() > 0,
        60000);
    // Three labels, two copies each.
    QCOMPARE(OutputProbe::pdfPageCount(spooled), 6);
    const QSizeF size = OutputProbe::pdfPageSizeMm(spooled, 1);
    QVERIFY2(qAbs(size.width() - 60) < 1 && qAbs(size.height() - 40) < 1,
             qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
    verifyInOrder(pageText(spooled, 2), {"扳手 Wrench", "Price 30.00"});
}

void TestReportLayout::labelsOfStandardPaperSizesKeepTheirSize_data()
{
    QTest::addColumn<QSizeF>("paperMm");
    // The test queue's driver knows A6 but not the Italian envelope (110 × 230 mm): a paper
    // name the driver lacks made the printer use its default paper, Letter.
    QTest::newRow("size of a paper the printer lists (A6)") << QSizeF(105, 148);
    QTest::newRow("size of a paper it does not list") << QSizeF(110, 230);
    QTest::newRow("size of no standard paper") << QSizeF(60, 40);
}

void TestReportLayout::labelsOfStandardPaperSizesKeepTheirSize()
{
    if (!PdfFileQueue::isSetUp())
        QSKIP("CUPS queue PDFFile is not set up (tools/start-cups.sh)");
    QFETCH(QSizeF, paperMm);
    const QString marker = QStringLiteral("SIZE-%1x%2").arg(paperMm.width()).arg(paperMm.height());
    ReportFixture fixture;
    QVERIFY2(
        fixture.load(onePageFormat(
            paperMm.width(), paperMm.height(),
            QStringLiteral(
                R"(<TfrxMemoView Name="M" Left="10" Top="10" Width="150" Height="20" Text="%1"/>)")
                .arg(marker))),
        qPrintable(fixture.error()));
    fixture.report().SetPrinterName("PDFFile");
    fixture.report().SetShowDialog(false);
    QVERIFY2(ReportPrinter(fixture.engine()).Print(), qPrintable(fixture.engine().errorString()));
    QVERIFY2(!PdfFileQueue::waitForOutput(marker).isEmpty(), "the queue wrote no PDF");
    const QSizeF printed = OutputProbe::pdfPageSizeMm(PdfFileQueue::outputPath(), 1);
    QVERIFY2(qAbs(printed.width() - paperMm.width()) < 0.5 &&
                 qAbs(printed.height() - paperMm.height()) < 0.5,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(printed.width()).arg(printed.height())));
}

void TestReportLayout::printDialogIsAnswered()
{
    if (!PdfFileQueue::isSetUp())
        QSKIP("CUPS queue PDFFile is not set up (tools/start-cups.sh)");
    ReportFixture fixture;
    QVERIFY2(fixture.loadFile(dataFile("band_columns.fr3")), qPrintable(fixture.error()));
    TfrxReport& report = fixture.report();
    report.SetPrinterName("PDFFile");
    report.SetShowDialog(true);
    QStringList printedOn;
    report.OnPrintReport = [&printedOn](const QString& printer) { printedOn << printer; };
    ReportEngine& engine = fixture.engine();

    auto answerDialog = [](bool accept) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    };
    // Cancelling the dialog prints nothing and is no error.
    answerDialog(false);
    QVERIFY(!ReportPrinter(engine).Print());
    QVERIFY(engine.errorString().isEmpty());
    QVERIFY(printedOn.isEmpty());

    const QString spooled = PdfFileQueue::outputPath();
    QFile::remove(spooled);
    answerDialog(true);
    QVERIFY2(ReportPrinter(engine).Print(), qPrintable(engine.errorString()));
    QCOMPARE(printedOn, QStringList{"PDFFile"});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(spooled).size() > 0 &&
                                 pageText(spooled, 1).simplified().startsWith("C1 C2 C3"),
                             60000);
}

void TestReportLayout::previewShowsPreparedPages()
{
    ReportFixture fixture;
    QVERIFY2(fixture.loadFile(dataFile("bands.fr3")), qPrintable(fixture.error()));
    ReportEngine& engine = fixture.engine();

    QString label;
    bool drewSomething = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        for (QPushButton* button : preview->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("下一页"))
                button->click();
        }
        for (QLabel* l : preview->findChildren<QLabel*>())
            label = l->text();
        const QImage shot = preview->pageView()->grab().toImage();
        for (int y = 0; y < shot.height() && !drewSomething; ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (qGray(shot.pixel(x, y)) < 60) {
                    drewSomething = true;
                    break;
                }
            }
        }
        preview->accept();
    });
    QVERIFY(ReportPrinter(engine).ShowReport());
    QCOMPARE(engine.preparedPages().size(), size_t(2));
    QCOMPARE(label, QStringLiteral("第 2 / 2 页"));
    QVERIFY(drewSomething);
}

QTEST_MAIN(TestReportLayout)
#include "tst_report_layout.moc"
