#include "ReportFixture.h"
#include "tests/support/OutputProbe.h"

#include "report/core/TClientDataSet.h"
#include "report/core/TField.h"
#include "report/core/TfrxDBDataset.h"
#include "report/render/BarcodeTypes.h"
#include "report/render/DeviceGrid.h"
#include "report/render/FontMapper.h"
#include "report/render/PdfTextLayer.h"
#include "report/render/TextPainter.h"
#include "report/script/DisplayFormat.h"
#include "report/script/FloatFormatter.h"
#include "report/script/LocaleFormats.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

QString scriptAttributes(const QString& script)
{
    QString escaped = script.toHtmlEscaped();
    escaped.replace(QLatin1String("\n"), QLatin1String("&#10;"));
    return QStringLiteral(R"(ScriptLanguage="PascalScript" ScriptText.Text="%1")").arg(escaped);
}

// A format of one 80 x 60 mm page holding content, run with script.
QString scriptedFormat(const QString& content, const QString& script)
{
    return reportXml(pageXml(QStringLiteral("Page1"), 80, 60, content), scriptAttributes(script));
}

// Texts of the memos named name, in page order.
QStringList memoTexts(const ReportEngine& engine, const QString& name)
{
    QStringList out;
    for (const PreparedPage& page : engine.preparedPages()) {
        for (const PreparedObject& o : page.objects) {
            if (o.kind == PreparedObject::Kind::Memo && o.name == name)
                out << o.memo.text;
        }
    }
    return out;
}

// A table of one text field per name, with rows of values, registered under source.
struct Table
{
    TClientDataSet data;
    TfrxDBDataset source;

    Table(TfrxReport& report, const QString& name, const QStringList& fields,
          const QList<QStringList>& rows)
    {
        for (const QString& f : fields)
            data.AddFieldDef(f, TFieldType::ftWideString, 50, false);
        data.CreateDataSet();
        for (const QStringList& row : rows) {
            data.Append();
            for (int i = 0; i < row.size(); ++i)
                data.Fields(i)->SetAsString(row[i]);
            data.Post();
        }
        source.SetDataSet(&data);
        source.SetUserName(name);
        report.DataSets().Add(&source);
    }
};

int darkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return n;
}

} // namespace

class TestFormatFidelity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void everyObjectKindIsAScriptObject_data();
    void everyObjectKindIsAScriptObject();
    void zintSymbologySpellings_data();
    void zintSymbologySpellings();
    void zintObjectDrivenByItsScript();
    void layoutWithoutDataReadsUnknownFieldsAsEmpty_data();
    void layoutWithoutDataReadsUnknownFieldsAsEmpty();
    void linesBreakWithWholePixelAdvances_data();
    void linesBreakWithWholePixelAdvances();
    void clippedTextIsNamed();
    void everyRadicalMapsToItsIdeograph();
    void pdfTextHoldsSimplifiedIdeographs();
    void boldIsBoldForEveryMappedFamily_data();
    void boldIsBoldForEveryMappedFamily();
    void printIfDetailEmpty_data();
    void printIfDetailEmpty();
    void dotSnappingStaysWithinOneModule_data();
    void dotSnappingStaysWithinOneModule();
    void code128AtLowResolutionStaysInItsFrame();
    void formatLocale_data();
    void formatLocale();
    void stretchAndShrink_data();
    void stretchAndShrink();

private:
    QTemporaryDir m_dir;
};

void TestFormatFidelity::everyObjectKindIsAScriptObject_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("object"); // placed on the page beside the Out memo
    const struct
    {
        const char* name;
        const char* xml;
    } kinds[] = {
        {"Page1", ""},
        {"Title", R"(<TfrxReportTitle Name="Title" Height="10" Left="0" Top="200" Width="300"/>)"},
        {"Rows",
         R"(<TfrxMasterData Name="Rows" Height="10" Left="0" Top="220" Width="300" RowCount="1"/>)"},
        {"Memo",
         R"(<TfrxMemoView Name="Memo" Left="0" Top="40" Width="50" Height="20" Text="m"/>)"},
        {"SysMemo",
         R"(<TfrxSysMemoView Name="SysMemo" Left="0" Top="40" Width="50" Height="20"/>)"},
        {"Bar",
         R"(<TfrxBarCodeView Name="Bar" Left="0" Top="40" Width="100" Height="30" BarType="bcCode128" Text="1"/>)"},
        {"Qr",
         R"(<TfrxBarcode2DView Name="Qr" Left="0" Top="40" Width="60" Height="60" BarType="bcCodeQR" Text="1"/>)"},
        {"ZintBarcode1",
         R"(<TfrxZintBarcode Name="ZintBarcode1" Left="0" Top="40" Width="60" Height="60" BarcodeType="tBARCODE_QRCODE"/>)"},
        {"Pic", R"(<TfrxPictureView Name="Pic" Left="0" Top="40" Width="20" Height="20"/>)"},
        {"Line1", R"(<TfrxLineView Name="Line1" Left="0" Top="40" Width="50" Height="0"/>)"},
        {"Shape1", R"(<TfrxShapeView Name="Shape1" Left="0" Top="40" Width="50" Height="20"/>)"},
        {"Check1", R"(<TfrxCheckBoxView Name="Check1" Left="0" Top="40" Width="20" Height="20"/>)"},
        {"Rich1", R"(<TfrxRichView Name="Rich1" Left="0" Top="40" Width="20" Height="20"/>)"},
    };
    for (const auto& k : kinds)
        QTest::newRow(k.name) << QString::fromLatin1(k.name) << QString::fromLatin1(k.xml);
}

void TestFormatFidelity::everyObjectKindIsAScriptObject()
{
    QFETCH(QString, name);
    QFETCH(QString, object);
    // The script reads the object's name and writes one of its properties.
    const QString script =
        QStringLiteral("begin\n %1.Visible := True;\n Out.Text := %1.Name;\nend.").arg(name);
    ReportFixture fixture;
    QVERIFY2(
        fixture.load(scriptedFormat(
            object + R"(<TfrxMemoView Name="Out" Left="100" Top="0" Width="100" Height="20"/>)",
            script)),
        qPrintable(fixture.error()));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    QCOMPARE(memoTexts(fixture.engine(), "Out"), QStringList{name});
}

void TestFormatFidelity::zintSymbologySpellings_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<int>("symbology");
    QTest::newRow("number") << "58" << 58;
    QTest::newRow("encoder name") << "BARCODE_QRCODE" << 58;
    QTest::newRow("stored type name") << "tBARCODE_QRCODE" << 58;
    QTest::newRow("stored type name, Code 128") << "tBARCODE_CODE128" << 20;
    QTest::newRow("short name") << "qrcode" << 58;
    QTest::newRow("unknown") << "tBARCODE_NOSUCH" << 0;
    QTest::newRow("number out of range") << "100000" << 0;
}

void TestFormatFidelity::zintSymbologySpellings()
{
    QFETCH(QString, spelling);
    QFETCH(int, symbology);
    QCOMPARE(BarcodeTypes::encoderSymbology(spelling), symbology);
}

void TestFormatFidelity::zintObjectDrivenByItsScript()
{
    if (!OutputProbe::haveTool("zbarimg"))
        QSKIP("zbarimg is not installed");
    // The symbology stored as the format's own type name, the data set by the object's
    // handler from a field.
    ReportFixture fixture;
    QVERIFY2(
        fixture.load(reportXml(
            pageXml(
                "Page1", 60, 60,
                R"(<TfrxMasterData Name="Rows" Height="200" Left="0" Top="0" Width="220" DataSetName="ds">
      <TfrxZintBarcode Name="ZintBarcode1" Left="20" Top="20" Width="150" Height="150" BarcodeType="tBARCODE_QRCODE" OnBeforePrint="ZintBarcode1OnBeforePrint"/>
    </TfrxMasterData>)"),
            scriptAttributes("procedure ZintBarcode1OnBeforePrint(Sender: TfrxComponent);\n"
                             "begin\n ZintBarcode1.data := <ds.\"id2\">;\nend;\n"
                             "begin\nend."))),
        qPrintable(fixture.error()));
    Table table(fixture.report(), "ds", {"id2"}, {{"SO-1001"}, {"SO-1002"}});
    QStringList files;
    QVERIFY2(fixture.exportPng(m_dir.filePath("zint-script.png"), 300, &files),
             qPrintable(fixture.error()));
    QCOMPARE(files.size(), 2);
    QCOMPARE(OutputProbe::decodeBarcodes(files.at(0)), QStringList{"QR-Code:SO-1001"});
    QCOMPARE(OutputProbe::decodeBarcodes(files.at(1)), QStringList{"QR-Code:SO-1002"});
}

void TestFormatFidelity::layoutWithoutDataReadsUnknownFieldsAsEmpty_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("field"); // the one warning names it
    const QString out =
        R"(<TfrxMemoView Name="Out" Left="0" Top="0" Width="200" Height="20" Text="[Banco.&#34;DirLogo&#34;]x"/>)";
    QTest::newRow("expression, read twice")
        << out +
               R"(<TfrxMemoView Name="Two" Left="0" Top="30" Width="200" Height="20" Text="[Banco.&#34;DirLogo&#34;]"/>)"
        << "begin end."
        << "DirLogo";
    QTest::newRow("script, in the main block and a handler")
        << R"(<TfrxMemoView Name="Out" Left="0" Top="0" Width="200" Height="20" Text="" OnBeforePrint="OutBefore"/>)"
        << "procedure OutBefore(Sender: TfrxComponent);\nbegin\n"
           " if <Identificacao.\"tpAmb\"> = '2' then Out.Text := 'HOMOLOGACAO' else Out.Text := "
           "<Identificacao.\"tpAmb\"> + 'x';\nend;\n"
           "begin\n if <Identificacao.\"tpAmb\"> = '' then Out.Visible := True;\nend."
        << "tpAmb";
    QTest::newRow("bound memo and picture")
        << R"(<TfrxMemoView Name="Out" Left="0" Top="0" Width="200" Height="20" DataSetName="Banco" DataField="Nome"/>
          <TfrxPictureView Name="Logo" Left="0" Top="30" Width="20" Height="20" DataSetName="Banco" DataField="Nome"/>)"
        << "begin end."
        << "Nome";
}

void TestFormatFidelity::layoutWithoutDataReadsUnknownFieldsAsEmpty()
{
    QFETCH(QString, content);
    QFETCH(QString, script);
    QFETCH(QString, field);
    ReportFixture fixture;
    QVERIFY2(fixture.load(scriptedFormat(content, script)), qPrintable(fixture.error()));
    // With data an unknown field is an error.
    QVERIFY(!fixture.prepare());
    QVERIFY2(fixture.error().contains(field), qPrintable(fixture.error()));

    fixture.engine().setLayoutOnly(true);
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const QStringList out = memoTexts(fixture.engine(), "Out");
    QVERIFY2(out.value(0).isEmpty() || out.value(0) == "x", qPrintable(out.join('|')));
    int naming = 0;
    for (const QString& w : fixture.engine().warnings())
        naming += w.contains('"' + field + '"') ? 1 : 0;
    QVERIFY2(naming == 1, qPrintable(fixture.engine().warnings().join('\n')));
}

void TestFormatFidelity::linesBreakWithWholePixelAdvances_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("height"); // negative: bold
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width"); // of the box, less its gaps
    // Texts less than a pixel wider than their box with the outlines' own advances (98.98
    // and 66.36 px), narrower with whole-pixel ones.
    QTest::newRow("tax number") << "Tahoma" << -10 << "12.345.678/0001-9" << 98.0;
    QTest::newRow("reference") << "Verdana" << 10 << "REF 1187-ND" << 66.0;
    // Wider with whole-pixel advances: the exact ones keep the designed line.
    QTest::newRow("operation") << "Times New Roman" << 11 << "0 - ENTRADA" << 67.93;
}

void TestFormatFidelity::linesBreakWithWholePixelAdvances()
{
    QFETCH(QString, font);
    QFETCH(int, height);
    QFETCH(QString, text);
    QFETCH(double, width);
    PreparedObject::Memo m;
    m.text = text;
    m.fontName = font;
    m.font = FontMapper::font(font, -qAbs(height), height < 0 ? 1 : 0);
    m.gapX = 2;
    m.gapY = 1;
    m.wordWrap = true;
    QCOMPARE(TextPainter::baselines(m, width + 2 * m.gapX).size(), 1);
    // AutoWidth's box holds the line however it is measured.
    QCOMPARE(TextPainter::baselines(m, TextPainter::naturalWidth(m)).size(), 1);
}

void TestFormatFidelity::clippedTextIsNamed()
{
    // Three lines in a box of one, twice over two records; a text that fits says nothing.
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(80, 60, R"(
    <TfrxMasterData Name="Rows" Height="30" Left="0" Top="0" Width="300" RowCount="2">
      <TfrxMemoView Name="Cut" Left="0" Top="0" Width="200" Height="18" Font.Height="-13" Font.Name="Arial" Text="one&#13;&#10;two&#13;&#10;three"/>
      <TfrxMemoView Name="Whole" Left="0" Top="0" Width="200" Height="18" Font.Height="-13" Font.Name="Arial" Text="one"/>
    </TfrxMasterData>)")),
             qPrintable(fixture.error()));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    QStringList named;
    for (const QString& w : fixture.engine().warnings()) {
        if (w.contains(QString::fromUtf8("裁掉")))
            named << w.section(QString::fromUtf8("："), 0, 0);
    }
    QCOMPARE(named, QStringList{"Cut"});
}

void TestFormatFidelity::everyRadicalMapsToItsIdeograph()
{
    // Unicode's equivalent unified ideographs of both radical blocks, one "radical;ideograph"
    // pair a line (hexadecimal); the code points not listed have none.
    QFile file(QStringLiteral(FERROVANE_TEST_DATA_DIR "/radical-equivalents.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<uint, uint> expected;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).section('#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        expected.insert(line.section(';', 0, 0).toUInt(nullptr, 16),
                        line.section(';', 1, 1).toUInt(nullptr, 16));
    }
    QCOMPARE(expected.size(), 328);
    for (uint c = 0x2E80; c <= 0x2FDF; ++c) {
        const uint want = expected.value(c, c);
        QVERIFY2(uint(PdfTextLayer::unifiedIdeograph(c)) == want,
                 qPrintable(QString("U+%1 gives U+%2, not U+%3")
                                .arg(c, 4, 16)
                                .arg(uint(PdfTextLayer::unifiedIdeograph(c)), 4, 16)
                                .arg(want, 4, 16)));
    }
    QCOMPARE(uint(PdfTextLayer::unifiedIdeograph(0x9A6C)), 0x9A6Cu);
    // In a character map, also where the ideograph lies beyond the basic plane.
    const QByteArray cmap = "2 beginbfchar\n<0012> <2EE2>\n<0013> <2E87>\nendbfchar\n";
    QByteArray mended;
    QVERIFY(PdfTextLayer::mendCMap(cmap, &mended));
    QCOMPARE(mended, QByteArray("2 beginbfchar\n<0012> <9A6C>\n<0013> <D841DE28>\nendbfchar\n"));
}

void TestFormatFidelity::pdfTextHoldsSimplifiedIdeographs()
{
    if (!OutputProbe::haveTool("pdftotext"))
        QSKIP("pdftotext is not installed");
    const QString words = QString::fromUtf8("陶瓷马克杯 车长门见贝页风飞鱼鸟麦黄齐齿龙青食");
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(180, 40,
                                        QStringLiteral(R"(
    <TfrxMemoView Name="M1" Left="4" Top="4" Width="640" Height="30" Font.Height="-20" Font.Name="宋体" Text="%1"/>
    <TfrxMemoView Name="M2" Left="4" Top="40" Width="640" Height="30" Font.Height="-20" Font.Name="黑体" Text="%1"/>)")
                                            .arg(words))),
             qPrintable(fixture.error()));
    const QString pdf = m_dir.filePath("radicals.pdf");
    QVERIFY2(fixture.exportPdf(pdf), qPrintable(fixture.error()));
    const QString text = OutputProbe::pdfText(pdf);
    QVERIFY2(text.count(words) == 2, qPrintable(text));
}

void TestFormatFidelity::boldIsBoldForEveryMappedFamily_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("synthetic"); // its substitute's bold face is thickened
    QTest::newRow("Tahoma") << "Tahoma" << true;
    for (const char* f : {"Arial", "Times New Roman", "宋体", "黑体", "Verdana", "Courier New"})
        QTest::newRow(f) << QString::fromUtf8(f) << false;
}

void TestFormatFidelity::boldIsBoldForEveryMappedFamily()
{
    QFETCH(QString, family);
    QFETCH(bool, synthetic);
    QCOMPARE(FontMapper::needsSyntheticBold(FontMapper::font(family, -16, 1)), synthetic);
    // The same text in regular and bold at 300 dpi: bold stems cover clearly more dots.
    int dark[2] = {};
    for (int bold = 0; bold < 2; ++bold) {
        PreparedObject::Memo m;
        m.text = QString::fromUtf8("IlHmn 1234 大米");
        m.fontName = family;
        m.font = FontMapper::font(family, -16, bold);
        QImage image(1000, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(300 / 96.0, 300 / 96.0);
        TextPainter::paint(painter, m, QRectF(0, 0, 320, 30));
        painter.end();
        dark[bold] = darkPixels(image);
    }
    QVERIFY2(dark[1] > dark[0] * 1.25,
             qPrintable(QString("regular %1 dots, bold %2").arg(dark[0]).arg(dark[1])));
}

void TestFormatFidelity::printIfDetailEmpty_data()
{
    QTest::addColumn<QString>("flag"); // PrintIfDetailEmpty on the master, or empty
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("not set") << "" << QStringList{"A", "C"};
    QTest::newRow("false") << R"(PrintIfDetailEmpty="False")" << QStringList{"A", "C"};
    QTest::newRow("true") << R"(PrintIfDetailEmpty="True")" << QStringList{"A", "B", "C"};
}

void TestFormatFidelity::printIfDetailEmpty()
{
    QFETCH(QString, flag);
    QFETCH(QStringList, printed);
    // Order B has no items.
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(80, 150,
                                        QStringLiteral(R"(
    <TfrxMasterData Name="Master" Height="20" Left="0" Top="0" Width="300" DataSetName="Orders" %1>
      <TfrxMemoView Name="M" Left="0" Top="0" Width="200" Height="20" Text="[Orders.&#34;Id&#34;]"/>
    </TfrxMasterData>
    <TfrxDetailData Name="Detail" Height="20" Left="0" Top="40" Width="300" DataSetName="Items" Filter="&#60;Items.&#34;Order&#34;&#62; = &#60;Orders.&#34;Id&#34;&#62;">
      <TfrxMemoView Name="D" Left="20" Top="0" Width="200" Height="20" Text="[Items.&#34;Name&#34;]"/>
    </TfrxDetailData>)")
                                            .arg(flag))),
             qPrintable(fixture.error()));
    Table orders(fixture.report(), "Orders", {"Id"}, {{"A"}, {"B"}, {"C"}});
    Table items(fixture.report(), "Items", {"Order", "Name"},
                {{"A", "a1"}, {"C", "c1"}, {"C", "c2"}});
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    QCOMPARE(memoTexts(fixture.engine(), "M"), printed);
    QCOMPARE(memoTexts(fixture.engine(), "D"), (QStringList{"a1", "c1", "c2"}));
}

void TestFormatFidelity::dotSnappingStaysWithinOneModule_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("zoom");
    for (double dpi : {96.0, 150.0, 203.0, 300.0, 600.0}) {
        for (double zoom : {1.0, 1.5, 2.0, 2.5, 3.0})
            QTest::addRow("%g dpi x%g", dpi, zoom) << dpi << zoom;
    }
}

void TestFormatFidelity::dotSnappingStaysWithinOneModule()
{
    QFETCH(double, dpi);
    QFETCH(double, zoom);
    const double dot = 96.0 / dpi; // in the format's pixels
    for (double count : {21.0, 35.0, 90.0, 200.0}) {
        const double module = DeviceGrid::snapModule(zoom, dot, count);
        const double dots = module / dot;
        QVERIFY2(qAbs(dots - qRound(dots)) < 1e-9, "a module is whole dots");
        QVERIFY(qRound(dots) >= 1);
        // The symbol grows by at most one designed module.
        QVERIFY2(module * count <= zoom * count + zoom + 1e-9,
                 qPrintable(QString("%1 modules of %2 dots").arg(count).arg(dots)));
        // Rounding to the nearest dot is kept where it keeps that bound.
        const double nearest = qMax(1.0, double(qRound(zoom / dot))) * dot;
        if (nearest * count <= zoom * count + zoom)
            QCOMPARE(module, nearest);
    }
}

void TestFormatFidelity::code128AtLowResolutionStaysInItsFrame()
{
    // 1 px modules are 1.56 dots at 150 dpi; rounded up to 2 the code would run far past
    // its frame.
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(120, 30, R"(
    <TfrxBarCodeView Name="Bar" Left="10" Top="10" Width="277" Height="60" BarType="bcCode128C" Text="12345678901234567890123456" Zoom="1" ShowText="False"/>)")),
             qPrintable(fixture.error()));
    QStringList files;
    QVERIFY2(fixture.exportPng(m_dir.filePath("c128.png"), 150, &files),
             qPrintable(fixture.error()));
    const QImage image(files.value(0));
    QVERIFY(!image.isNull());
    const int y = qRound(40 * 150 / 96.0);
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    QVERIFY(first >= 0);
    const PreparedObject* bar = nullptr;
    QVERIFY(fixture.prepare());
    for (const PreparedObject& o : fixture.engine().preparedPages().front().objects)
        bar = o.name == "Bar" ? &o : bar;
    QVERIFY(bar && bar->barcode);
    const double designed = bar->barcode->naturalSize().width() * 150 / 96.0;
    const double module = 150 / 96.0;
    QVERIFY2(last - first + 1 <= designed + module,
             qPrintable(QString("%1 dots for %2 designed").arg(last - first + 1).arg(designed)));
}

void TestFormatFidelity::formatLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");  // display format of the memo
    QTest::addColumn<QString>("decimal"); // the format's own DecimalSeparator, or empty
    QTest::addColumn<QString>("expected");
    QTest::newRow("default money") << ""
                                   << "%2.2m"
                                   << "" << QString::fromUtf8("¥1,200.00");
    QTest::newRow("zh_CN number") << "zh_CN"
                                  << "%2.2n"
                                  << ""
                                  << "1,530.75";
    QTest::newRow("pt_BR money") << "pt_BR"
                                 << "%2.2m"
                                 << ""
                                 << "R$ 1.200,00";
    QTest::newRow("pt_BR number") << "pt_BR"
                                  << "%2.2n"
                                  << ""
                                  << "1.530,75";
    QTest::newRow("en_US money") << "en_US"
                                 << "%2.2m"
                                 << ""
                                 << "$1,200.00";
    QTest::newRow("de_DE money") << "de_DE"
                                 << "%2.2m"
                                 << "" << QString::fromUtf8("1.200,00 €");
    QTest::newRow("format's own separator wins") << "pt_BR"
                                                 << "%2.2n"
                                                 << "."
                                                 << "1,530.75";
}

void TestFormatFidelity::formatLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QFETCH(QString, decimal);
    QFETCH(QString, expected);
    FormatSettings settings;
    QVERIFY(LocaleFormats::apply(locale, &settings));
    const double value = format.endsWith('m') ? 1200 : 1530.75;
    const QString decimalAttr =
        decimal.isEmpty() ? QString()
                          : QStringLiteral(R"( DisplayFormat.DecimalSeparator="%1")").arg(decimal);
    const QString memo = R"(<TfrxMemoView Name="Out" Left="0" Top="0" Width="200" Height="20" )"
                         R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr=")" +
                         format + '"' + decimalAttr + " Text=\"[" + QString::number(value) +
                         "]\"/>";
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(80, 30, memo)), qPrintable(fixture.error()));
    fixture.engine().setFormatSettings(settings);
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    QCOMPARE(memoTexts(fixture.engine(), "Out"), QStringList{expected});
}

void TestFormatFidelity::stretchAndShrink_data()
{
    QTest::addColumn<QString>("band"); // attributes of the first band
    QTest::addColumn<QString>("memo"); // attributes of its memo at the top, 100 px high
    QTest::addColumn<QString>("next"); // where the next band starts: "designed", "memo"
                                       // (the memo's printed bottom) or "grown"
    QTest::addColumn<bool>("shrunk");  // the memo is lower than designed
    const QString oneLine = R"(Text="one line")";
    const QString lines =
        R"(Text="1&#13;&#10;2&#13;&#10;3&#13;&#10;4&#13;&#10;5&#13;&#10;6&#13;&#10;7&#13;&#10;8&#13;&#10;9&#13;&#10;10&#13;&#10;11&#13;&#10;12&#13;&#10;13&#13;&#10;14")";
    QTest::newRow("fixed band keeps its height")
        << "" << oneLine + R"( StretchMode="smActualHeight")"
        << "designed" << false;
    QTest::newRow("stretched band shrinks to its objects")
        << R"(Stretched="True")" << oneLine << "memo" << false;
    QTest::newRow("stretched band shrinks with its memo")
        << R"(Stretched="True")" << oneLine + R"( StretchMode="smActualHeight")"
        << "memo" << true;
    QTest::newRow("stretched band grows with its memo")
        << R"(Stretched="True")" << lines + R"( StretchMode="smActualHeight")"
        << "grown" << false;
    QTest::newRow("memo to the band's bottom keeps it")
        << R"(Stretched="True")" << oneLine + R"( StretchMode="smMaxHeight")"
        << "memo" << false;
}

void TestFormatFidelity::stretchAndShrink()
{
    QFETCH(QString, band);
    QFETCH(QString, memo);
    QFETCH(QString, next);
    QFETCH(bool, shrunk);
    // The first band is 200 px high; its memo fills only the upper half.
    ReportFixture fixture;
    QVERIFY2(fixture.load(onePageFormat(80, 200,
                                        QStringLiteral(R"(
    <TfrxMasterData Name="First" Height="200" Left="0" Top="0" Width="300" RowCount="1" %1>
      <TfrxMemoView Name="M" Left="0" Top="0" Width="200" Height="100" Font.Height="-13" Font.Name="Arial" %2/>
    </TfrxMasterData>
    <TfrxMasterData Name="Second" Height="20" Left="0" Top="300" Width="300" RowCount="1">
      <TfrxMemoView Name="After" Left="0" Top="0" Width="200" Height="20" Text="after"/>
    </TfrxMasterData>)")
                                            .arg(band, memo))),
             qPrintable(fixture.error()));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    QRectF m, after;
    for (const PreparedObject& o : fixture.engine().preparedPages().front().objects) {
        if (o.name == "M")
            m = o.rect;
        else if (o.name == "After")
            after = o.rect;
    }
    QVERIFY(!m.isNull() && !after.isNull());
    QCOMPARE(m.height() < 100, shrunk);
    if (next == "designed")
        QCOMPARE(after.top(), 200.0);
    else if (next == "memo")
        QCOMPARE(after.top(), m.bottom());
    else
        QVERIFY2(after.top() > 200 && qFuzzyCompare(after.top(), m.bottom()),
                 qPrintable(QString::number(after.top())));
}

QTEST_MAIN(TestFormatFidelity)
#include "tst_format_fidelity.moc"
