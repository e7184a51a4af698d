#include "report/core/Fr3Reader.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

namespace {

QString dataPath(const QString& name)
{
    return QStringLiteral(FERROVANE_TEST_DATA_DIR "/") + name;
}

QByteArray gzip(const QByteArray& in)
{
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&zs, uLong(in.size()))) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

int countReportObjects(const TfrxReport& r)
{
    int n = 0;
    for (TfrxComponent* c : r.Root().descendants())
        n += c->className().startsWith(u"Tfrx") ? 1 : 0;
    return n;
}

const QByteArray Minimal = "<TfrxReport Version=\"6\">\r\n"
                           "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"50\">\r\n"
                           "    <TfrxMemoView Name=\"Memo1\" Left=\"1\" Text=\"中文 x\"/>\r\n"
                           "  </TfrxReportPage>\r\n"
                           "</TfrxReport>\r\n";

// Minimal with `levels` elements nested below the root, next to its page.
QByteArray nested(size_t levels)
{
    const qsizetype n = qsizetype(levels);
    return QByteArray(Minimal).replace("</TfrxReport>", QByteArray("<a>").repeated(n) +
                                                            QByteArray("</a>").repeated(n) +
                                                            "</TfrxReport>");
}

} // namespace

class TestFr3Format : public QObject
{
    Q_OBJECT

private slots:
    void ownFixtures_data();
    void ownFixtures();
    void sharedFixtures_data();
    void sharedFixtures();
    void tolerantReader_data();
    void tolerantReader();
    void textIsNotDecodedTwice();
    void writerStyle();
    void listsWrittenBack();
    void malformed_data();
    void malformed();
    void unknownContentSurvives();
    void filesAndStreams();
    void damagedFilesFailCleanly();
};

void TestFr3Format::ownFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("canonical"); // written in the writer's own style already
    QTest::newRow("memo") << "memo.fr3" << false;
    QTest::newRow("barcodes") << "barcodes.fr3" << true;
    QTest::newRow("picture") << "picture.fr3" << true;
    QTest::newRow("lines and shapes") << "lines_shapes.fr3" << true;
    QTest::newRow("bands") << "bands.fr3" << false;
    QTest::newRow("unknown content") << "unknown.fr3" << false;
}

void TestFr3Format::ownFixtures()
{
    QFETCH(QString, file);
    QFETCH(bool, canonical);
    const QByteArray original = TestFiles::read(dataPath(file));
    QVERIFY(!original.isEmpty());
    TfrxReport report;
    QString error;
    QVERIFY2(report.LoadFromData(original, &error), qPrintable(error));
    const QByteArray first = report.SaveToData();
    if (canonical)
        QCOMPARE(first, original);
    TfrxReport again;
    QVERIFY2(again.LoadFromData(first, &error), qPrintable(error));
    QCOMPARE(again.SaveToData(), first);
    QCOMPARE(countReportObjects(again), countReportObjects(report));
}

void TestFr3Format::sharedFixtures_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(FERROVANE_SHARED_FIXTURES "/fr3"));
    const QStringList files = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << dir.filePath(f);
    if (files.isEmpty())
        QTest::newRow("absent") << QString();
}

void TestFr3Format::sharedFixtures()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("shared report fixtures are not present");
    const QByteArray original = TestFiles::read(path);
    TfrxReport report;
    QString error;
    QVERIFY2(report.LoadFromData(original, &error), qPrintable(error));
    QVERIFY(!report.Pages().isEmpty());
    // Every report object of the file is in the model.
    QCOMPARE(countReportObjects(report),
             int(original.count("<Tfrx") - original.count("<TfrxReport ") -
                 original.count("<TfrxReport>")));
    const QByteArray first = report.SaveToData();
    QVERIFY(first.startsWith(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport "));
    QVERIFY(first.endsWith("</TfrxReport>\r\n"));
    QVERIFY(!first.contains("DataStruct")); // content after the root is not part of the report
    TfrxReport again;
    QVERIFY2(again.LoadFromData(first, &error), qPrintable(error));
    QCOMPARE(again.SaveToData(), first);
    // Numbers of known properties are written with a point.
    for (TfrxComponent* c : again.Root().descendants()) {
        for (const QString& name :
             {QStringLiteral("Left"), QStringLiteral("Width"), QStringLiteral("Height")}) {
            if (c->hasProp(name))
                QVERIFY2(!c->prop(name).contains(u','),
                         qPrintable(c->name() + u' ' + c->prop(name)));
        }
    }
    // Embedded pictures decode to their picture files.
    for (TfrxComponent* c : again.Root().descendants()) {
        auto* pic = dynamic_cast<TfrxPictureView*>(c);
        if (pic && pic->hasProp(QStringLiteral("Picture.PropData"))) {
            QCOMPARE(pic->imageFormat(), QStringLiteral("jpeg"));
            QImage img;
            QVERIFY(img.loadFromData(pic->imageData()));
            QVERIFY(img.width() > 100);
        }
    }
}

void TestFr3Format::tolerantReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n";
    QTest::newRow("declaration with standalone") << decl + Minimal;
    QTest::newRow("declaration without standalone")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + Minimal;
    QTest::newRow("no declaration") << Minimal;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + decl + Minimal;
    QTest::newRow("content after the root")
        << decl + Minimal + "<DataStruct><![CDATA[{\"Tables\":[]}]]></DataStruct>garbage & <";
    QTest::newRow("gzip") << gzip(decl + Minimal);
    QTest::newRow("LF line ends") << QByteArray(decl + Minimal).replace("\r\n", "\n");
    QTest::newRow("comments and blank lines")
        << decl + "<!-- saved by hand -->\r\n\r\n" +
               QByteArray(Minimal).replace("<TfrxReportPage", "<!-- c --><TfrxReportPage");
    QTest::newRow("single quotes and blanks around =") << QByteArray(
        "<TfrxReport Version = '6'><TfrxReportPage Name='Page1' PaperWidth='50'>"
        "<TfrxMemoView Name='Memo1' Left='1' Text='中文 x'/></TfrxReportPage></TfrxReport>");
    QTest::newRow("named and hex references")
        << QByteArray(Minimal).replace("中文 x", "&#x4E2D;&#25991;&#32;x");
    QTest::newRow("declared GBK") << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?>") +
                                         QByteArray(Minimal).replace("中文", "\xD6\xD0\xCE\xC4");
    QTest::newRow("byte-order mark beats the declaration")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?>") + Minimal;
    QTest::newRow("UTF-8 declared, GBK bytes")
        << decl + QByteArray(Minimal).replace("中文", "\xD6\xD0\xCE\xC4");
    QTest::newRow("decimal comma") << QByteArray(Minimal).replace("Left=\"1\"", "Left=\"1,0\"");
    QTest::newRow("nested up to the limit") << nested(Fr3Reader::MaxDepth - 1);
}

void TestFr3Format::tolerantReader()
{
    QFETCH(QByteArray, bytes);
    TfrxReport report;
    QString error;
    QVERIFY2(report.LoadFromData(bytes, &error), qPrintable(error));
    auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject(QStringLiteral("memo1")));
    QVERIFY(memo);
    QCOMPARE(memo->memoText(), QStringLiteral("中文 x"));
    QCOMPARE(memo->left(), 1.0);
    QCOMPARE(report.Pages().size(), 1);
    QCOMPARE(report.Pages().first()->paperWidth(), 50.0);
}

void TestFr3Format::textIsNotDecodedTwice()
{
    TfrxReport report;
    QString error;
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") +
                         QString::fromUtf8(Minimal);
    QVERIFY2(report.LoadFromText(text, &error), qPrintable(error));
    QCOMPARE(dynamic_cast<TfrxMemoView*>(report.FindObject(QStringLiteral("Memo1")))->memoText(),
             QStringLiteral("中文 x"));
}

void TestFr3Format::writerStyle()
{
    TfrxReport report;
    report.Root().setProp(QStringLiteral("Version"), QStringLiteral("6.7.3"));
    auto page = TfrxComponent::create(QStringLiteral("TfrxReportPage"));
    page->setName(QStringLiteral("Page1"));
    auto memo = TfrxComponent::create(QStringLiteral("TfrxMemoView"));
    memo->setName(QStringLiteral("Memo1"));
    memo->setProp(QStringLiteral("Text"), QStringLiteral("<a & \"b\">\r\nline\t'2' 中"));
    // Set after Text, still written before it: the format keeps a memo's text last.
    memo->setFloatProp(QStringLiteral("Left"), 1.25);
    memo->setFloatProp(QStringLiteral("Width"), 3.77953 * 10);
    page->addChild(std::move(memo));
    report.Root().addChild(std::move(page));
    report.Variables().AddVariable(QStringLiteral("Cat"), QStringLiteral("V"),
                                   QStringLiteral("'x'"));

    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
                                "<TfrxReport Version=\"6.7.3\">\r\n"
                                "  <Variables>\r\n"
                                "    <item Name=\" Cat\"/>\r\n"
                                "    <item Name=\"V\" Value=\"'x'\"/>\r\n"
                                "  </Variables>\r\n"
                                "  <TfrxReportPage Name=\"Page1\">\r\n"
                                "    <TfrxMemoView Name=\"Memo1\" Left=\"1.25\" Width=\"37.7953\" "
                                "Text=\"&#60;a &#38; &#34;b&#34;&#62;&#13;&#10;line\t'2' 中\"/>\r\n"
                                "  </TfrxReportPage>\r\n"
                                "</TfrxReport>\r\n";
    QCOMPARE(report.SaveToData(), expected);

    TfrxReport back;
    QVERIFY(back.LoadFromData(expected));
    QCOMPARE(dynamic_cast<TfrxMemoView*>(back.FindObject(QStringLiteral("Memo1")))->memoText(),
             QStringLiteral("<a & \"b\">\r\nline\t'2' 中"));
}

void TestFr3Format::listsWrittenBack()
{
    TfrxDBDataset items;
    items.SetUserName(QStringLiteral("Items"));
    TfrxDBDataset extra;
    extra.SetUserName(QStringLiteral("Extra"));
    TfrxReport report;
    report.DataSets().Add(&items);
    report.DataSets().Add(&extra);
    QVERIFY(report.LoadFromFile(dataPath(QStringLiteral("bands.fr3"))));
    // Registered before loading: still there, and the file's entry resolves to it.
    QCOMPARE(report.DataSets().Find(QStringLiteral("items")), &items);
    QCOMPARE(report.DataSets().Find(QStringLiteral("Extra")), &extra);
    report.Variables().AddVariable(QStringLiteral("标签"), QStringLiteral("New"),
                                   QStringLiteral("'n'"));

    const QByteArray saved = report.SaveToData();
    QVERIFY(saved.contains("  <Datasets>\r\n"
                           "    <item DataSet=\"frxDBDataset1\" DataSetName=\"Items\"/>\r\n"
                           "    <item DataSetName=\"Extra\"/>\r\n"
                           "  </Datasets>\r\n"
                           "  <Variables>\r\n"
                           "    <item Name=\" 标签\"/>\r\n"
                           "    <item Name=\"Shop\" Value=\"'店铺'\"/>\r\n"
                           "    <item Name=\"Empty\"/>\r\n"
                           "    <item Name=\"New\" Value=\"'n'\"/>\r\n"
                           "  </Variables>\r\n"));

    // Removing a data source that goes away leaves no dangling entry.
    report.DataSets().Remove(&extra);
    report.DataSets().Remove(&items);
    QVERIFY(!report.DataSets().Find(QStringLiteral("Items")));
    QVERIFY(
        report.SaveToData().contains("<item DataSet=\"frxDBDataset1\" DataSetName=\"Items\"/>"));
    QVERIFY(!report.SaveToData().contains("Extra"));
}

void TestFr3Format::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // part of the message
    QTest::newRow("empty") << QByteArray() << "没有报表内容";
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 zip") << "不是XML";
    QTest::newRow("unclosed element")
        << QByteArray(Minimal).replace("</TfrxReport>\r\n", "") << "未结束";
    QTest::newRow("mismatched end tag")
        << QByteArray(Minimal).replace("</TfrxReportPage>", "</TfrxMemoView>") << "不匹配";
    QTest::newRow("unquoted value") << QByteArray("<TfrxReport Version=6/>") << "引号";
    QTest::newRow("unterminated value") << QByteArray("<TfrxReport Version=\"6/>") << "未结束";
    QTest::newRow("other root") << QByteArray("<html><body/></html>") << "根元素";
    QTest::newRow("damaged gzip") << gzip(Minimal).left(20) << "压缩";
    QTest::newRow("nesting too deep")
        << QByteArray("<TfrxReport>").append(QByteArray("<a>").repeated(100000)) << "嵌套";
    QTest::newRow("one level past the limit") << nested(Fr3Reader::MaxDepth) << "嵌套";
    QTest::newRow("line number") << QByteArray("<TfrxReport>\n\n<a b=c/></TfrxReport>") << "第3行";
    QTest::newRow("end tag before the root") << "</TfrxReport>" + Minimal << "前没有开始标记";
    QTest::newRow("end tag after a declaration")
        << QByteArray("<?xml version=\"1.0\"?>\n<!-- x --></a>") << "前没有开始标记";
    QTest::newRow("CDATA before the root") << "<![CDATA[x]]>" + Minimal << "CDATA段前没有开始标记";
    QTest::newRow("gzip inflating too far")
        << gzip(QByteArray(Fr3Reader::MaxInflatedSize + 1, ' ') + Minimal) << "超过";
}

void TestFr3Format::malformed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    TfrxDBDataset items;
    items.SetUserName(QStringLiteral("Items"));
    TfrxReport report;
    report.DataSets().Add(&items);
    QVERIFY(report.LoadFromFile(dataPath(QStringLiteral("bands.fr3"))));
    QString error;
    QVERIFY(!report.LoadFromData(bytes, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // Nothing of the previous definition is left half-replaced; registrations stay.
    QVERIFY(report.Pages().isEmpty());
    QCOMPARE(report.Variables().Count(), 0);
    QCOMPARE(report.DataSets().Find(QStringLiteral("Items")), &items);
}

void TestFr3Format::unknownContentSurvives()
{
    TfrxReport report;
    QVERIFY(report.LoadFromFile(dataPath(QStringLiteral("unknown.fr3"))));
    QCOMPARE(report.Root().prop(QStringLiteral("MyOwnSetting")), QStringLiteral("keep me"));
    QCOMPARE(report.Root().prop(QStringLiteral("ReportOptions.Name")),
             QStringLiteral("tab\tinside"));
    QStringList untyped;
    for (TfrxComponent* c : report.UntypedObjects())
        untyped << c->name();
    QCOMPARE(untyped, QStringList({"Rich1", "Chart1", "Button1"}));
    QVERIFY(report.FindObject(QStringLiteral("Chart1"))->childElement(QStringLiteral("TeeChart")));
    auto* future = report.Root().childElement(QStringLiteral("FutureList"));
    QVERIFY(future);
    QCOMPARE(future->child(0)->text(), QStringLiteral("text <content>"));
    const QByteArray saved = report.SaveToData();
    for (const char* part :
         {"MyOwnSetting=\"keep me\"", "<Styles>", "<FutureList Kind=\"x\">",
          "<Entry A=\"1\">text &#60;content&#62;</Entry>", "NewPageAttribute=\"3,5\"",
          "RichEdit.PropData=\"0102\"", "<TeeChart Series=\"1\"/>", "UnknownMemoFlag=\"yes\"",
          "Left=\"1.5\"", "<TfrxDialogPage Name=\"Dialog1\"", "Caption=\"OK\"",
          "ReportOptions.Name=\"tab\tinside\""})
        QVERIFY2(saved.contains(part), part);
}

void TestFr3Format::filesAndStreams()
{
    QTemporaryDir dir;
    TfrxReport report;
    QVERIFY(report.LoadFromFile(dataPath(QStringLiteral("barcodes.fr3"))));
    const QString target = dir.filePath(QStringLiteral("out.fr3"));
    QString error;
    QVERIFY2(report.SaveToFile(target, &error), qPrintable(error));
    QCOMPARE(TestFiles::read(target), TestFiles::read(dataPath(QStringLiteral("barcodes.fr3"))));

    QVERIFY(!report.SaveToFile(dir.filePath(QStringLiteral("missing/out.fr3")), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!report.LoadFromFile(dir.filePath(QStringLiteral("none.fr3")), &error));
    QVERIFY(error.contains(QStringLiteral("none.fr3")));

    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QVERIFY(report.LoadFromFile(target));
    QVERIFY(report.SaveToStream(out, &error));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TfrxReport fromStream;
    QVERIFY(fromStream.LoadFromStream(in, &error));
    QCOMPARE(fromStream.SaveToData(), bytes);
    QBuffer closed;
    QVERIFY(!fromStream.LoadFromStream(closed, &error));
}

void TestFr3Format::damagedFilesFailCleanly()
{
    // Every cut of a real file either loads or fails with a reason; none crashes or hangs.
    const QByteArray whole = TestFiles::read(dataPath(QStringLiteral("memo.fr3")));
    QVERIFY(!whole.isEmpty());
    int failures = 0;
    for (qsizetype n = 0; n < whole.size(); n += 7) {
        TfrxReport report;
        QString error;
        if (!report.LoadFromData(whole.left(n), &error)) {
            QVERIFY2(!error.isEmpty(), qPrintable(QString::number(n)));
            ++failures;
        }
    }
    QVERIFY(failures > 0);
    // Flipped bytes likewise.
    for (qsizetype at = 0; at < whole.size(); at += 13) {
        QByteArray bent = whole;
        bent[at] = char(bent[at] ^ 0x5A);
        TfrxReport report;
        QString error;
        if (!report.LoadFromData(bent, &error))
            QVERIFY(!error.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestFr3Format)
#include "tst_fr3format.moc"
