#include "plugins/label/TLabelBinding.h"

#include "report/core/TClientDataSet.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReport.h"

#include <QtTest>

using Json = TLabelBinding::Json;

namespace {

// A label format as the server keeps it: LF line ends, a variable category and variables.
const char* Format = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<TfrxReport Version=\"6.7.3\">\n"
                     "  <Datasets>\n"
                     "    <item DataSetName=\"Items\"/>\n"
                     "  </Datasets>\n"
                     "  <Variables>\n"
                     "    <item Name=\" 标签\"/>\n"
                     "    <item Name=\"Shop\" Value=\"'旧'\"/>\n"
                     "    <item Name=\" Other\"/>\n"
                     "    <item Name=\"Kept\" Value=\"'k'\"/>\n"
                     "  </Variables>\n"
                     "  <TfrxReportPage Name=\"Page1\">\n"
                     "    <TfrxMemoView Name=\"Memo1\" Text=\"[Items.&#34;品名&#34;]\"/>\n"
                     "  </TfrxReportPage>\n"
                     "</TfrxReport>";

Json request(const char* printData, const char* variables = nullptr)
{
    Json r = Json::object();
    if (printData)
        r["printData"] = Json::parse(printData);
    if (variables)
        r["variables"] = Json::parse(variables);
    return r;
}

const char* TwoBlocks = R"([
  {"uiObjCode":"C1","uiObjName":"Items","isMaster":"true",
   "fieldList":[{"fieldName":"name","fieldDes":"品名","dataType":"1","dataWidth":"20"},
                {"fieldName":"qty","fieldDes":"","dataType":"0","dataWidth":"10"}],
   "forPrint":[{"name":"苹果","qty":2},{"name":"梨","qty":3}]},
  {"uiObjCode":"C2","uiObjName":"Head","isMaster":"false",
   "fieldList":[{"fieldName":"title","fieldDes":"标题","dataType":"1","dataWidth":"20"}],
   "forPrint":[{"title":"T"}]}
])";

QStringList variableNames(const TfrxReport& r)
{
    QStringList out;
    for (int i = 0; i < r.Variables().Count(); ++i)
        out << r.Variables().Items(i).name + u'=' + r.Variables().Items(i).value;
    return out;
}

// A report, the caller's master table and a binding over both, with the marker and the error
// the binding's last call left.
struct BoundReport
{
    TfrxReport report;
    TClientDataSet master;
    TLabelBinding binding{report};
    QString marker;
    QString error;

    bool bindDataBlocks(const Json& printData)
    {
        return binding.BindDataBlocks(&printData, master, &marker, &error);
    }
    bool bind(const Json& request, const QString& format)
    {
        return binding.Bind(request, format, master, &marker, &error);
    }
};

} // namespace

class TestLabelBinding : public QObject
{
    Q_OBJECT

private slots:
    void dataBlocksBecomeDataSources();
    void masterSelection_data();
    void masterSelection();
    void twoMasterBlocksAreRefused();
    void masterAndDetailBlocksStaySeparate();
    void badData_data();
    void badData();
    void formatStream_data();
    void formatStream();
    void formatLoading_data();
    void formatLoading();
    void variables();
    void variablesAbsentOrBad();
    void releaseLeavesNoDanglingEntries();
};

void TestLabelBinding::dataBlocksBecomeDataSources()
{
    TfrxReport report;
    TClientDataSet master;
    QString marker = QStringLiteral("2");
    QString error;
    {
        TLabelBinding binding(report);
        QVERIFY2(
            binding.Bind(request(TwoBlocks), QString::fromUtf8(Format), master, &marker, &error),
            qPrintable(error));
        QCOMPARE(marker, QStringLiteral("9"));
        QCOMPARE(binding.dataSourceCount(), 2);

        TfrxDBDataset* items = report.DataSets().Find(QStringLiteral("Items"));
        QVERIFY(items);
        QCOMPARE(items->DataSet(), &master);
        QCOMPARE(items->Description(), QStringLiteral("C1"));
        QCOMPARE(items->FieldAliases(), QStringList({"name=品名", "qty=qty"}));
        // The format's fields by description, from the format's own data-source entry too.
        items->First();
        QCOMPARE(items->DisplayText(QStringLiteral("品名")), QStringLiteral("苹果"));
        QCOMPARE(items->Value(QStringLiteral("qty")).toDouble(), 2.0);
        QCOMPARE(items->RecordCount(), 2);

        TfrxDBDataset* head = report.DataSets().Find(QStringLiteral("head"));
        QVERIFY(head);
        QVERIFY(head->DataSet() != &master);
        QCOMPARE(head->DisplayText(QStringLiteral("标题")), QStringLiteral("T"));

        auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject(QStringLiteral("Memo1")));
        QVERIFY(memo);
        QCOMPARE(memo->memoText(), QStringLiteral("[Items.\"品名\"]"));
    }
    // The master table belongs to the caller and keeps its records.
    QCOMPARE(master.RecordCount(), 2);
    QVERIFY(!report.DataSets().Find(QStringLiteral("Items")));
}

void TestLabelBinding::masterSelection_data()
{
    QTest::addColumn<QByteArray>("isMaster");
    QTest::addColumn<QByteArray>("forPrint"); // empty: absent
    QTest::addColumn<bool>("usesMaster");
    QTest::addColumn<int>("records");
    QTest::newRow("text true with rows")
        << QByteArray(R"("true")") << QByteArray(R"([{"a":"1"}])") << true << 1;
    QTest::newRow("JSON true") << QByteArray("true") << QByteArray(R"([{"a":"1"}])") << true << 1;
    QTest::newRow("other spelling")
        << QByteArray(R"("True")") << QByteArray(R"([{"a":"1"}])") << false << 1;
    QTest::newRow("master without rows") << QByteArray(R"("true")") << QByteArray() << false << 0;
    QTest::newRow("rows not an array")
        << QByteArray(R"("true")") << QByteArray(R"({"a":"1"})") << false << 0;
    QTest::newRow("not master") << QByteArray(R"("false")")
                                << QByteArray(R"([{"a":"1"},{"a":"2"}])") << false << 2;
}

void TestLabelBinding::masterSelection()
{
    QFETCH(QByteArray, isMaster);
    QFETCH(QByteArray, forPrint);
    QFETCH(bool, usesMaster);
    QFETCH(int, records);
    Json block = {
        {"uiObjCode", "X"}, {"uiObjName", "D"}, {"isMaster", Json::parse(isMaster.constData())}};
    block["fieldList"] = Json::parse(R"([{"fieldName":"a","dataType":"1","dataWidth":"5"}])");
    if (!forPrint.isEmpty())
        block["forPrint"] = Json::parse(forPrint.constData());
    BoundReport bound;
    QVERIFY2(bound.bindDataBlocks(Json::array({block})), qPrintable(bound.error));
    QCOMPARE(bound.marker, QStringLiteral("JsonToClientDataSet"));
    TfrxDBDataset* d = bound.report.DataSets().Find(QStringLiteral("D"));
    QVERIFY(d);
    QCOMPARE(d->DataSet() == &bound.master, usesMaster);
    QCOMPARE(d->RecordCount(), records);
    QCOMPARE(bound.master.FieldCount(), usesMaster ? 1 : 0);
}

void TestLabelBinding::twoMasterBlocksAreRefused()
{
    // A second block marked master fails with both names instead of mixing its rows into
    // the first block's table.
    const Json printData = Json::parse(R"([
      {"uiObjCode":"A","uiObjName":"First","isMaster":"true",
       "fieldList":[{"fieldName":"n","fieldDes":"号","dataType":"1","dataWidth":"5"}],
       "forPrint":[{"n":"1"},{"n":"2"}]},
      {"uiObjCode":"B","uiObjName":"Second","isMaster":"true",
       "fieldList":[{"fieldName":"n","fieldDes":"其他","dataType":"0","dataWidth":"5"}],
       "forPrint":[{"n":"x"}]}
    ])");
    BoundReport bound;
    QVERIFY(!bound.bindDataBlocks(printData));
    QVERIFY2(bound.error.contains("A") && bound.error.contains("B") &&
                 bound.error.contains("isMaster"),
             qPrintable(bound.error));
    QCOMPARE(bound.master.RecordCount(), 2);
}

void TestLabelBinding::masterAndDetailBlocksStaySeparate()
{
    const Json printData = Json::parse(R"([
      {"uiObjCode":"O","uiObjName":"Order","isMaster":"true",
       "fieldList":[{"fieldName":"id","fieldDes":"id","dataType":"1","dataWidth":"5"}],
       "forPrint":[{"id":"1"},{"id":"2"}]},
      {"uiObjCode":"L","uiObjName":"OrderLines","isMaster":"false",
       "fieldList":[{"fieldName":"order_id","dataType":"1","dataWidth":"5"}],
       "forPrint":[{"order_id":"1"},{"order_id":"1"},{"order_id":"2"}]}
    ])");
    BoundReport bound;
    QVERIFY2(bound.bindDataBlocks(printData), qPrintable(bound.error));
    TfrxDBDataset* order = bound.report.DataSets().Find(QStringLiteral("Order"));
    TfrxDBDataset* lines = bound.report.DataSets().Find(QStringLiteral("OrderLines"));
    QVERIFY(order && lines);
    QCOMPARE(order->DataSet(), &bound.master);
    QCOMPARE(order->RecordCount(), 2);
    QCOMPARE(lines->RecordCount(), 3);
}

void TestLabelBinding::badData_data()
{
    QTest::addColumn<QByteArray>("printData"); // empty: absent
    QTest::addColumn<QString>("marker");       // the marker set last
    QTest::addColumn<QString>("message");      // part of the error
    QTest::addColumn<int>("sources");          // data sources left registered before release
    QTest::newRow("missing") << QByteArray() << "2"
                             << "printData" << 0;
    QTest::newRow("not an array") << QByteArray(R"({"a":1})") << "2"
                                  << "printData" << 0;
    QTest::newRow("block not an object") << QByteArray(R"([1])") << "2"
                                         << "printData" << 0;
    QTest::newRow("second block fails")
        << QByteArray(
               R"([{"uiObjCode":"ok","uiObjName":"A","fieldList":[{"fieldName":"a","dataType":"1","dataWidth":"1"}]},
                         {"uiObjCode":"bad","uiObjName":"B","fieldList":[{"fieldName":"a","dataType":"1","dataWidth":"w"}]}])")
        << "JsonToClientDataSet"
        << "行:1错误字段:0;a FieldDefs" << 1;
}

void TestLabelBinding::badData()
{
    QFETCH(QByteArray, printData);
    QFETCH(QString, marker);
    QFETCH(QString, message);
    QFETCH(int, sources);
    TfrxReport report;
    TClientDataSet master;
    QString step = QStringLiteral("2");
    QString error;
    {
        TLabelBinding binding(report);
        Json r = Json::object();
        if (!printData.isEmpty())
            r["printData"] = Json::parse(printData.constData());
        QVERIFY(!binding.Bind(r, QString::fromUtf8(Format), master, &step, &error));
        QCOMPARE(step, marker);
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(report.DataSets().Count(), sources);
        QVERIFY(report.Pages().isEmpty()); // the format is not loaded after a data failure
    }
    QCOMPARE(report.DataSets().Count(), 0);
}

void TestLabelBinding::formatStream_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("mixed line ends") << "a\nb\r\nc\rd"
                                     << QByteArray("\xEF\xBB\xBF"
                                                   "a\r\nb\r\nc\r\nd\r\n");
    QTest::newRow("trailing line end") << "a\n"
                                       << QByteArray("\xEF\xBB\xBF"
                                                     "a\r\n");
    QTest::newRow("blank lines kept") << "a\n\n\nb"
                                      << QByteArray("\xEF\xBB\xBF"
                                                    "a\r\n\r\n\r\nb\r\n");
    QTest::newRow("UTF-8") << "中" << QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD\r\n");
}

void TestLabelBinding::formatStream()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(TLabelBinding::FormatStream(text), bytes);
}

void TestLabelBinding::formatLoading_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("pages");
    QTest::newRow("format") << QString::fromUtf8(Format) << true << 1;
    QTest::newRow("CR LF format") << QString::fromUtf8(Format).replace("\n", "\r\n") << true << 1;
    QTest::newRow("empty") << QString() << true << 0;
    QTest::newRow("the text null") << QStringLiteral("null") << true << 0;
    QTest::newRow("broken") << QStringLiteral("<TfrxReport><TfrxReportPage>") << false << 0;
}

void TestLabelBinding::formatLoading()
{
    QFETCH(QString, format);
    QFETCH(bool, ok);
    QFETCH(int, pages);
    BoundReport bound;
    QCOMPARE(bound.bind(request(TwoBlocks), format), ok);
    QCOMPARE(bound.report.Pages().size(), pages);
    // The request's data sources stay available, also for a new, empty label.
    QVERIFY(bound.report.DataSets().Find(QStringLiteral("Items")));
    QVERIFY(bound.report.DataSets().Find(QStringLiteral("Head")));
    if (!ok) {
        QCOMPARE(bound.marker, QStringLiteral("JsonToClientDataSet"));
        QVERIFY(!bound.error.isEmpty());
    }
}

void TestLabelBinding::variables()
{
    const char* vars = R"([
      {"CateGory":"标签","Name":"SHOP","Value":"O'Brien's"},
      {"CateGory":"标签","Name":"Added","Value":"a"},
      {"CateGory":"新","Name":"Fresh","Value":""},
      {"CateGory":"other","Name":"Num","Value":12}
    ])";
    BoundReport bound;
    QVERIFY2(bound.bind(request("[]", vars), QString::fromUtf8(Format)), qPrintable(bound.error));
    QCOMPARE(variableNames(bound.report),
             QStringList({" 标签=", "Shop='O''Brien''s'", "Added='a'", " Other=", "Kept='k'",
                          "Num='12'", " 新=", "Fresh=''"}));
    QCOMPARE(TLabelBinding::QuoteValue(QStringLiteral("''")), QStringLiteral("''''''"));
}

void TestLabelBinding::variablesAbsentOrBad()
{
    for (const char* vars : {static_cast<const char*>(nullptr), "{\"Name\":\"x\"}", "\"text\""}) {
        BoundReport bound;
        QVERIFY2(bound.bind(request("[]", vars), QString::fromUtf8(Format)),
                 qPrintable(bound.error));
        QCOMPARE(bound.marker, QStringLiteral("9"));
        QCOMPARE(variableNames(bound.report),
                 QStringList({" 标签=", "Shop='旧'", " Other=", "Kept='k'"}));
    }
    BoundReport bound;
    QVERIFY(!bound.bind(request("[]", "[1]"), QString::fromUtf8(Format)));
    QCOMPARE(bound.marker, QStringLiteral("9"));
    QVERIFY(bound.error.contains(QStringLiteral("variables")));
}

void TestLabelBinding::releaseLeavesNoDanglingEntries()
{
    BoundReport bound;
    QVERIFY(bound.bind(request(TwoBlocks), QString::fromUtf8(Format)));
    QVERIFY(bound.report.DataSets().Count() >= 3); // two registered, one named by the format
    bound.binding.Release();
    QCOMPARE(bound.binding.dataSourceCount(), 0);
    for (int i = 0; i < bound.report.DataSets().Count(); ++i)
        QVERIFY(!bound.report.DataSets().Items(i).dataSet);
    QVERIFY(bound.report.SaveToData().contains("<item DataSetName=\"Items\"/>"));
    bound.binding.Release(); // twice is harmless
}

QTEST_GUILESS_MAIN(TestLabelBinding)
#include "tst_labelbinding.moc"
