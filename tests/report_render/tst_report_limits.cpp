#include "ReportFixture.h"

#include "report/core/TfrxPictureView.h"
#include "tests/support/FanOutVariables.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QtTest>

namespace {

// A report with the given variables and bands on one 60 x 40 mm page.
QString format(const QString& bands, const QString& variables = {})
{
    return reportXml(pageXml("Page1", 60, 40, bands), {}, variables);
}

QString memo(const QString& name, const QString& text, const QString& extra = {})
{
    return "<TfrxMemoView Name=\"" + name +
           "\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"" + text + "\" " + extra +
           "/>";
}

QString masterData(const QString& attributes, const QString& text)
{
    return "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Width=\"226\" Height=\"30\" " +
           attributes + ">" + memo("Memo1", text) + "</TfrxMasterData>";
}

PreparationLimits limits(int pages, int records, qint64 steps, int seconds)
{
    PreparationLimits l;
    l.maxPages = pages;
    l.maxRecordsPerBand = records;
    l.maxExpressionSteps = steps;
    l.maxPrepareSeconds = seconds;
    return l;
}

PreparationLimits objectLimits(int objectsPerPage, int jobMemoryMB)
{
    PreparationLimits l;
    l.maxObjectsPerPage = objectsPerPage;
    l.maxJobMemoryMB = jobMemoryMB;
    return l;
}

// A data band of the given height with one memo, rows records.
QString band(int height, int rows, const QString& text)
{
    return "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Width=\"226\" Height=\"" +
           QString::number(height) + "\" RowCount=\"" + QString::number(rows) + "\">" +
           memo("Memo1", text) + "</TfrxMasterData>";
}

QByteArray png(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

size_t objectCount(const ReportEngine& engine)
{
    size_t n = 0;
    for (const PreparedPage& page : engine.preparedPages())
        n += page.objects.size();
    return n;
}

} // namespace

Q_DECLARE_METATYPE(PreparationLimits)

class TestReportLimits : public QObject
{
    Q_OBJECT

private slots:
    void budget_data();
    void budget();
    void longMemoIsPrepared_data();
    void longMemoIsPrepared();
    void growthIsBounded_data();
    void growthIsBounded();
    void picturesAreDecodedOnceAtPrintSize();
    void picturesCountAgainstTheJobMemory();
};

void TestReportLimits::budget_data()
{
    QTest::addColumn<QString>("fr3");
    QTest::addColumn<PreparationLimits>("limits");
    QTest::addColumn<QString>("error"); // part of the reason; empty: prepared
    QTest::addColumn<int>("objects");   // prepared objects when it succeeds

    const PreparationLimits defaults;
    QTest::newRow("RowCount at the integer limit")
        << format(masterData("RowCount=\"2147483647\"", "[Line#]")) << defaults
        << "2147483647条记录超过每个数据区允许的100000条（设置MaxRecordsPerBand）" << 0;
    QTest::newRow("RowCount at a set limit")
        << format(masterData("RowCount=\"5\"", "[Line#]")) << limits(0, 5, 0, 0) << "" << 5;
    QTest::newRow("RowCount past a set limit")
        << format(masterData("RowCount=\"6\"", "[Line#]")) << limits(0, 5, 0, 0)
        << "MasterData1：6条记录超过每个数据区允许的5条" << 0;
    QTest::newRow("pages past a set limit")
        << format(masterData("RowCount=\"3\" StartNewPage=\"True\"", "[Line#]"))
        << limits(2, 0, 0, 0) << "超过2页（设置MaxPages）" << 0;
    QTest::newRow("pages at a set limit")
        << format(masterData("RowCount=\"2\" StartNewPage=\"True\"", "[Line#]"))
        << limits(2, 0, 0, 0) << "" << 2;
    QTest::newRow("expression steps of the job")
        << format(masterData("RowCount=\"50\"", "[1 + 1]")) << limits(0, 0, 100, 0)
        << "more than 100 evaluation steps (setting MaxExpressionSteps)" << 0;
    QTest::newRow("variables fanning out")
        << format(masterData("RowCount=\"1\"", "[V0]"), fanOutVariables(60)) << defaults
        << "more than 250000 evaluation steps" << 0;
    QTest::newRow("small fan-out")
        << format(masterData("RowCount=\"1\"", "[V0]"), fanOutVariables(8)) << defaults << "" << 1;
    // Each record takes a few hundred thousand steps: the clock stops it first.
    QTest::newRow("time") << format(masterData("RowCount=\"100000\"", "[V0]"), fanOutVariables(15))
                          << limits(0, 0, 0, 1)
                          << "took longer than 1 s (setting MaxPrepareSeconds)" << 0;
    // Child bands that name each other print once each per record.
    QTest::newRow("child bands in a circle")
        << format("<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Width=\"226\" Height=\"10\" "
                  "RowCount=\"2\" Child=\"Child1\">" +
                  memo("Memo1", "m") +
                  "</TfrxMasterData><TfrxChild Name=\"Child1\" Top=\"20\" Height=\"10\" "
                  "Child=\"Child2\">" +
                  memo("Memo2", "a") +
                  "</TfrxChild><TfrxChild Name=\"Child2\" Top=\"40\" Height=\"10\" "
                  "Child=\"Child1\">" +
                  memo("Memo3", "b") + "</TfrxChild>")
        << limits(0, 0, 0, 0) << "" << 6;
}

void TestReportLimits::budget()
{
    QFETCH(QString, fr3);
    QFETCH(PreparationLimits, limits);
    QFETCH(QString, error);
    QFETCH(int, objects);
    ReportFixture fixture;
    QVERIFY2(fixture.load(fr3), qPrintable(fixture.error()));
    fixture.engine().setLimits(limits);
    const bool ok = fixture.prepare();
    if (error.isEmpty()) {
        QVERIFY2(ok, qPrintable(fixture.error()));
        QCOMPARE(objectCount(fixture.engine()), size_t(objects));
    } else {
        QVERIFY(!ok);
        QVERIFY2(fixture.error().contains(error), qPrintable(fixture.error().left(400)));
        QVERIFY(fixture.engine().preparedPages().empty());
    }
}

void TestReportLimits::longMemoIsPrepared_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QByteArray>("piece"); // repeated to about a megabyte
    QTest::addColumn<QString>("expected"); // what the piece becomes
    const QByteArray stretching = "WordWrap=\"True\" StretchMode=\"smActualHeight\"";
    QTest::newRow("words") << stretching << QByteArray("lorem ipsum dolor sit amet ")
                           << "lorem ipsum dolor sit amet ";
    QTest::newRow("one long word") << stretching << QByteArray("x") << "x";
    QTest::newRow("lines") << stretching << QByteArray("第一行&#13;&#10;") << "第一行\r\n";
    QTest::newRow("expressions") << stretching << QByteArray("[1 + 1] ") << "2 ";
    QTest::newRow("open brackets") << stretching << QByteArray("[ ") << "[ ";
    QTest::newRow("tags") << stretching + " AllowHTMLTags=\"True\""
                          << QByteArray("&#60;b&#62;bold&#60;/b&#62; ") << "<b>bold</b> ";
    QTest::newRow("auto width") << QByteArray("AutoWidth=\"True\"") << QByteArray("word ")
                                << "word ";
}

void TestReportLimits::longMemoIsPrepared()
{
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, piece);
    QFETCH(QString, expected);
    const int repeats = (1 << 20) / int(expected.toUtf8().size());
    const QString band = "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Width=\"226\" "
                         "Height=\"30\" RowCount=\"1\" Stretched=\"True\">" +
                         memo("Memo1", piece.repeated(repeats), extra) + "</TfrxMasterData>";
    ReportFixture fixture;
    QVERIFY2(fixture.load(format(band)), qPrintable(fixture.error()));
    PreparationLimits endless;
    endless.maxPrepareSeconds = 600;
    fixture.engine().setLimits(endless);
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error().left(400)));
    QCOMPARE(objectCount(fixture.engine()), size_t(1));
    const PreparedObject& object = fixture.engine().preparedPages().front().objects.front();
    QCOMPARE(object.memo.text.size(), expected.size() * repeats);
    QVERIFY(object.memo.text.startsWith(expected + expected));
}

// Small formats that ask for huge work end quickly with the bound they pass, named.
void TestReportLimits::growthIsBounded_data()
{
    QTest::addColumn<QString>("fr3");
    QTest::addColumn<PreparationLimits>("limits");
    QTest::addColumn<QString>("error");

    const QString big = "<item Name=\"Big\" Value=\"'" + QString(1 << 20, u'x') + "'\"/>";
    QTest::newRow("a big variable repeated in a memo")
        << format(band(30, 1, "[Big] [Big]"), big) << PreparationLimits()
        << "Memo1: the expanded text would be longer than 1048576 characters";
    QTest::newRow("a big variable once")
        << format(band(30, 1, "[Copy(Big, 1, 3)] [Length(Big)]"), big) << PreparationLimits() << "";
    QTest::newRow("a band without height")
        << format(band(0, 20000, "[Line#]")) << PreparationLimits()
        << "第1页的对象超过10000个（设置MaxObjectsPerPage）";
    QTest::newRow("objects per page at a set limit")
        << format(band(0, 6, "[Line#]")) << objectLimits(6, 0) << "";
    QTest::newRow("objects per page past a set limit")
        << format(band(0, 7, "[Line#]")) << objectLimits(6, 0)
        << "第1页的对象超过6个（设置MaxObjectsPerPage）";
    // Pages kept for the preview count: 2000 records of a thousand characters each.
    QTest::newRow("job memory") << format(band(30, 2000, "[Line#] " + QString(1000, u'x')))
                                << objectLimits(0, 1)
                                << "标签任务占用的内存超过1 MB（设置MaxJobMemoryMB）";
}

void TestReportLimits::growthIsBounded()
{
    QFETCH(QString, fr3);
    QFETCH(PreparationLimits, limits);
    QFETCH(QString, error);
    ReportFixture fixture;
    QVERIFY2(fixture.load(fr3), qPrintable(fixture.error()));
    fixture.engine().setLimits(limits);
    QElapsedTimer timer;
    timer.start();
    const bool ok = fixture.prepare();
    QVERIFY2(ok == error.isEmpty(), qPrintable(fixture.error().left(300)));
    QVERIFY2(fixture.error().contains(error), qPrintable(fixture.error().left(300)));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

// A picture repeated on every record is decoded once and kept no finer than it prints.
void TestReportLimits::picturesAreDecodedOnceAtPrintSize()
{
    const QString pictures = "<TfrxPictureView Name=\"Big\" Left=\"0\" Top=\"0\" Width=\"48\" "
                             "Height=\"24\"/><TfrxPictureView Name=\"Own\" Left=\"60\" "
                             "Top=\"0\" Width=\"20\" Height=\"20\" Stretched=\"False\"/>";
    ReportFixture fixture;
    QVERIFY2(fixture.load(format("<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Width=\"226\" "
                                 "Height=\"30\" RowCount=\"3\">" +
                                 pictures + "</TfrxMasterData>")),
             qPrintable(fixture.error()));
    const QByteArray bytes = png(4000, 2000, qRgb(200, 10, 10));
    for (const char* name : {"Big", "Own"})
        dynamic_cast<TfrxPictureView*>(fixture.report().FindObject(name))->setImageData(bytes);
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    QList<QImage> big, own;
    for (const PreparedPage& page : fixture.engine().preparedPages()) {
        for (const PreparedObject& o : page.objects)
            (o.name == u"Big" ? big : own) << o.picture.image;
    }
    QCOMPARE(big.size(), 3);
    // 48 x 24 report pixels at 600 dpi.
    QCOMPARE(big.first().size(), QSize(300, 150));
    QCOMPARE(big.first().pixel(150, 75), qRgb(200, 10, 10));
    QCOMPARE(big.at(1).cacheKey(), big.first().cacheKey());
    QCOMPARE(big.at(2).cacheKey(), big.first().cacheKey());
    // At its own size the picture keeps its pixels.
    QCOMPARE(own.first().size(), QSize(4000, 2000));
    QCOMPARE(own.at(2).cacheKey(), own.first().cacheKey());
}

void TestReportLimits::picturesCountAgainstTheJobMemory()
{
    QString views;
    for (int i = 0; i < 8; ++i) {
        views += QString("<TfrxPictureView Name=\"P%1\" Left=\"%2\" Top=\"0\" Width=\"20\" "
                         "Height=\"20\" Stretched=\"False\"/>")
                     .arg(i)
                     .arg(i * 25);
    }
    ReportFixture fixture;
    QVERIFY2(fixture.load(format("<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Width=\"226\" "
                                 "Height=\"30\" RowCount=\"1\">" +
                                 views + "</TfrxMasterData>")),
             qPrintable(fixture.error()));
    // Eight distinct pictures of 1000 x 1000 pixels, 4 MB each once decoded.
    for (int i = 0; i < 8; ++i) {
        dynamic_cast<TfrxPictureView*>(fixture.report().FindObject(QString("P%1").arg(i)))
            ->setImageData(png(1000, 1000, qRgb(i * 20, 0, 0)));
    }
    fixture.engine().setLimits(objectLimits(0, 16));
    QVERIFY(!fixture.prepare());
    QCOMPARE(fixture.error(), QStringLiteral("标签任务占用的内存超过16 MB（设置MaxJobMemoryMB）"));
    fixture.engine().setLimits(objectLimits(0, 64));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
}

QTEST_MAIN(TestReportLimits)
#include "tst_report_limits.moc"
