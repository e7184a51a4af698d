#include "ReportFixture.h"

#include "tests/support/FanOutVariables.h"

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

QTEST_MAIN(TestReportLimits)
#include "tst_report_limits.moc"
