#include "plugins/label/TJSONDB.h"
#include "report/core/TClientDataSet.h"

#include <QtTest>

using Json = TJSONDB::Json;

namespace {

Json parse(const char* text)
{
    return Json::parse(text);
}

QString textAt(TClientDataSet& ds, int record, const QString& field)
{
    ds.SetRecNo(record + 1);
    TField* f = ds.FindField(field);
    return f ? f->AsString() : QStringLiteral("<no field>");
}

} // namespace

class TestJsonDB : public QObject
{
    Q_OBJECT

private slots:
    void fieldTypes_data();
    void fieldTypes();
    void values_data();
    void values();
    void rowsMatchFieldsExactly();
    void noRows();
    void existingFieldsOnlyGetRows();
    void failures_data();
    void failures();
    void failureKeepsEarlierRecords();
    void toJson();
    void memberText_data();
    void memberText();
};

void TestJsonDB::fieldTypes_data()
{
    QTest::addColumn<QByteArray>("def");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    const int number = int(TFieldType::ftFloat);
    const int text = int(TFieldType::ftWideString);
    QTest::newRow("number") << QByteArray(R"({"dataType":"0","hasRefColumn":"0","dataWidth":"20"})")
                            << number << 0;
    QTest::newRow("number without reference member")
        << QByteArray(R"({"dataType":"0","dataWidth":"8"})") << number << 0;
    QTest::newRow("reference column is text")
        << QByteArray(R"({"dataType":"0","hasRefColumn":"1","dataWidth":"20"})") << text << 100;
    QTest::newRow("text below 100 widened")
        << QByteArray(R"({"dataType":"1","dataWidth":"20"})") << text << 100;
    QTest::newRow("text wider kept")
        << QByteArray(R"({"dataType":"1","dataWidth":"250"})") << text << 250;
    QTest::newRow("JSON numbers read as text")
        << QByteArray(R"({"dataType":0,"hasRefColumn":0,"dataWidth":20})") << number << 0;
    QTest::newRow("JSON reference flag as number")
        << QByteArray(R"({"dataType":0,"hasRefColumn":1,"dataWidth":300})") << text << 300;
    QTest::newRow("other data type")
        << QByteArray(R"({"dataType":"00","dataWidth":"100"})") << text << 100;
}

void TestJsonDB::fieldTypes()
{
    QFETCH(QByteArray, def);
    QFETCH(int, type);
    QFETCH(int, size);
    Json d = Json::parse(def.constData());
    d["fieldName"] = "F";
    d["fieldDes"] = "描述";
    const Json fields = Json::array({d});
    TClientDataSet ds;
    QString error;
    QVERIFY2(TJSONDB::JsonToClientDataSet(&fields, nullptr, ds, &error), qPrintable(error));
    QCOMPARE(ds.FieldCount(), 1);
    TField* f = ds.Fields(0);
    QCOMPARE(int(f->DataType()), type);
    QCOMPARE(f->Size(), size);
    QCOMPARE(f->Required(), false);
    QCOMPARE(f->DisplayLabel(), QStringLiteral("描述"));
    QCOMPARE(ds.RecordCount(), 0);
    QVERIFY(ds.Active());
}

void TestJsonDB::values_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("asText");   // stored in the text field
    QTest::addColumn<QString>("asNumber"); // stored in the number field; "!" fails
    QTest::newRow("null") << QByteArray("null") << ""
                          << "";
    QTest::newRow("string") << QByteArray(R"("abc")") << "abc"
                            << "!";
    QTest::newRow("numeric string") << QByteArray(R"("12.50")") << "12.50"
                                    << "12.5";
    QTest::newRow("integer") << QByteArray("3") << "3"
                             << "3";
    QTest::newRow("fraction") << QByteArray("12.5") << "12.5"
                              << "12.5";
    QTest::newRow("true") << QByteArray("true") << "true"
                          << "!";
    QTest::newRow("object") << QByteArray(R"({"a":1,"b":"中"})") << R"({"a":1,"b":"中"})"
                            << "!";
    QTest::newRow("array") << QByteArray("[1,2]") << "[1,2]"
                           << "!";
    QTest::newRow("empty string") << QByteArray(R"("")") << ""
                                  << "";
}

void TestJsonDB::values()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, asText);
    QFETCH(QString, asNumber);
    const Json fields = parse(R"([{"fieldName":"T","dataType":"1","dataWidth":"10"},
                                  {"fieldName":"N","dataType":"0","dataWidth":"10"}])");
    const Json v = Json::parse(value.constData());
    {
        const Json rows = Json::array({Json{{"T", v}}});
        TClientDataSet ds;
        QString error;
        QVERIFY2(TJSONDB::JsonToClientDataSet(&fields, &rows, ds, &error), qPrintable(error));
        QCOMPARE(textAt(ds, 0, "T"), asText);
        QVERIFY(ds.FindField("N")->IsNull());
    }
    {
        const Json rows = Json::array({Json{{"N", v}}});
        TClientDataSet ds;
        QString error;
        const bool ok = TJSONDB::JsonToClientDataSet(&fields, &rows, ds, &error);
        QCOMPARE(ok, asNumber != u"!");
        if (ok) {
            QCOMPARE(textAt(ds, 0, "N"), asNumber);
            QCOMPARE(ds.FindField("N")->IsNull(), asNumber.isEmpty());
        } else {
            QVERIFY2(error.startsWith(QStringLiteral("行:5错误行数据:") +
                                      QString::fromStdString(rows[0].dump()) +
                                      QStringLiteral("错误字段:NValue赋值错误")),
                     qPrintable(error));
            QCOMPARE(ds.RecordCount(), 0);
        }
    }
}

void TestJsonDB::rowsMatchFieldsExactly()
{
    const Json fields =
        parse(R"([{"fieldName":"CODE","fieldDes":"编码","dataType":"1","dataWidth":"10"},
                                  {"fieldName":"QTY","dataType":"0","dataWidth":"10"}])");
    const Json rows = parse(R"([{"code":"lower","QTY":1,"EXTRA":"ignored"},
                                {"CODE":"upper"}])");
    TClientDataSet ds;
    QString error;
    QVERIFY2(TJSONDB::JsonToClientDataSet(&fields, &rows, ds, &error), qPrintable(error));
    QCOMPARE(ds.RecordCount(), 2);
    QCOMPARE(textAt(ds, 0, "CODE"), QString()); // "code" is not "CODE"
    QCOMPARE(textAt(ds, 0, "QTY"), QStringLiteral("1"));
    QCOMPARE(textAt(ds, 1, "CODE"), QStringLiteral("upper"));
    QVERIFY(ds.FindField("QTY")->IsNull());
    QVERIFY(!ds.FindField("EXTRA"));
    QCOMPARE(ds.FindField("QTY")->DisplayLabel(), QStringLiteral("QTY")); // no description
    QVERIFY(!ds.ControlsDisabled());
}

void TestJsonDB::noRows()
{
    const Json fields = parse(R"([{"fieldName":"A","dataType":"1","dataWidth":"1"}])");
    const Json empty = Json::array();
    for (const Json* rows : {static_cast<const Json*>(nullptr), &empty}) {
        TClientDataSet ds;
        QString error;
        QVERIFY2(TJSONDB::JsonToClientDataSet(&fields, rows, ds, &error), qPrintable(error));
        QCOMPARE(ds.FieldCount(), 1);
        QCOMPARE(ds.RecordCount(), 0);
    }
}

void TestJsonDB::existingFieldsOnlyGetRows()
{
    TClientDataSet ds;
    QString error;
    const Json first =
        parse(R"([{"fieldName":"A","fieldDes":"甲","dataType":"1","dataWidth":"1"}])");
    const Json rows1 = parse(R"([{"A":"1"}])");
    QVERIFY(TJSONDB::JsonToClientDataSet(&first, &rows1, ds, &error));
    // A different definition does not redefine the fields or their labels.
    const Json second = parse(R"([{"fieldName":"A","fieldDes":"乙","dataType":"0","dataWidth":"1"},
                                  {"fieldName":"B","dataType":"1","dataWidth":"1"}])");
    const Json rows2 = parse(R"([{"A":"two"},{"A":"3"}])");
    QVERIFY2(TJSONDB::JsonToClientDataSet(&second, &rows2, ds, &error), qPrintable(error));
    QCOMPARE(ds.FieldCount(), 1);
    QCOMPARE(ds.Fields(0)->DisplayLabel(), QStringLiteral("甲"));
    QCOMPARE(int(ds.Fields(0)->DataType()), int(TFieldType::ftWideString));
    QCOMPARE(ds.RecordCount(), 3);
    QCOMPARE(textAt(ds, 1, "A"), QStringLiteral("two"));
    // Without a definitions array but no rows: nothing to do.
    QVERIFY(TJSONDB::JsonToClientDataSet(nullptr, nullptr, ds, &error));
}

void TestJsonDB::failures_data()
{
    QTest::addColumn<QByteArray>("fields"); // empty: absent
    QTest::addColumn<QByteArray>("rows");   // empty: absent
    QTest::addColumn<bool>("preset");       // the table has the field "A" already
    QTest::addColumn<QString>("message");   // the message begins with this
    QTest::newRow("width not a number")
        << QByteArray(R"([{"fieldName":"Name","dataType":"1","dataWidth":"wide"}])") << QByteArray()
        << false << QStringLiteral("行:1错误字段:0;Name FieldDefs 'wide'");
    QTest::newRow("width missing")
        << QByteArray(
               R"([{"fieldName":"A","dataType":"1","dataWidth":"1"},{"fieldName":"B","dataType":"0"}])")
        << QByteArray() << false << QStringLiteral("行:1错误字段:1;B FieldDefs ''");
    QTest::newRow("width fractional")
        << QByteArray(R"([{"fieldName":"A","dataType":"1","dataWidth":1.5}])") << QByteArray()
        << false << QStringLiteral("行:1错误字段:0;A FieldDefs '1.5'");
    QTest::newRow("duplicate name")
        << QByteArray(
               R"([{"fieldName":"A","dataType":"1","dataWidth":"1"},{"fieldName":"A","dataType":"1","dataWidth":"1"}])")
        << QByteArray() << false << QStringLiteral("行:1错误字段:1;A FieldDefs ");
    QTest::newRow("row not an object")
        << QByteArray(R"([{"fieldName":"A","dataType":"1","dataWidth":"1"}])")
        << QByteArray(R"([5])") << false << QStringLiteral("行:4错误行数据:5错误");
    QTest::newRow("definitions missing")
        << QByteArray() << QByteArray(R"([{"A":"1"}])") << false << QStringLiteral("行:0错误");
    QTest::newRow("definitions not an array") << QByteArray(R"({"fieldName":"A"})") << QByteArray()
                                              << false << QStringLiteral("行:0错误");
    QTest::newRow("definitions missing, fields present")
        << QByteArray() << QByteArray(R"([{"A":"1"}])") << true
        << QStringLiteral("行:4错误行数据:{\"A\":\"1\"}错误");
    QTest::newRow("member for a field the table lacks")
        << QByteArray(R"([{"fieldName":"Z","dataType":"1","dataWidth":"1"}])")
        << QByteArray(R"([{"Z":"1"}])") << true
        << QStringLiteral("行:5错误行数据:{\"Z\":\"1\"}错误字段:ZValue赋值错误");
}

void TestJsonDB::failures()
{
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, rows);
    QFETCH(bool, preset);
    QFETCH(QString, message);
    TClientDataSet ds;
    if (preset) {
        QVERIFY(ds.AddFieldDef("A", TFieldType::ftWideString, 100, false));
        QVERIFY(ds.CreateDataSet());
    }
    const Json f = fields.isEmpty() ? Json() : Json::parse(fields.constData());
    const Json r = rows.isEmpty() ? Json() : Json::parse(rows.constData());
    QString error;
    QVERIFY(!TJSONDB::JsonToClientDataSet(fields.isEmpty() ? nullptr : &f,
                                          rows.isEmpty() ? nullptr : &r, ds, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QVERIFY(error.size() > message.size() || message.endsWith(u"错误"));
    QVERIFY(!ds.ControlsDisabled());
}

void TestJsonDB::failureKeepsEarlierRecords()
{
    const Json fields = parse(R"([{"fieldName":"N","dataType":"0","dataWidth":"1"},
                                  {"fieldName":"T","dataType":"1","dataWidth":"1"}])");
    const Json rows = parse(R"([{"N":1,"T":"a"},{"N":"2","T":"b"},{"T":"c","N":"x"},{"N":4}])");
    TClientDataSet ds;
    QString error;
    QVERIFY(!TJSONDB::JsonToClientDataSet(&fields, &rows, ds, &error));
    QCOMPARE(
        error,
        QStringLiteral(
            "行:5错误行数据:{\"T\":\"c\",\"N\":\"x\"}错误字段:NValue赋值错误'x'不是有效的浮点数"));
    QCOMPARE(ds.RecordCount(), 2); // the failing record is not stored, later rows not read
    QCOMPARE(ds.state(), TClientDataSet::State::Browse);
    QCOMPARE(textAt(ds, 1, "T"), QStringLiteral("b"));
}

void TestJsonDB::toJson()
{
    TClientDataSet ds;
    QVERIFY(ds.AddFieldDef("A", TFieldType::ftFloat, 0, false));
    QVERIFY(ds.AddFieldDef("B", TFieldType::ftWideString, 100, false));
    QVERIFY(ds.CreateDataSet());
    QCOMPARE(TJSONDB::ClientDataSetToJSON(ds), QByteArray("[]"));
    QVERIFY(ds.Append() && ds.Fields(0)->SetAsString("1") && ds.Fields(1)->SetAsString("x") &&
            ds.Post());
    QVERIFY(ds.Append() && ds.Fields(0)->SetAsString("2") && ds.Post());
    QCOMPARE(TJSONDB::ClientDataSetToJSON(ds),
             QByteArray(R"([{"A":"1","B":"x"},{"A":"2","B":""}])"));

    QVERIFY(ds.Append() && ds.Fields(0)->SetAsString("0.25") &&
            ds.Fields(1)->SetAsString(QStringLiteral("say \"hi\"\\\n中")) && ds.Post());
    const QByteArray out = TJSONDB::ClientDataSetToJSON(ds);
    QVERIFY(out.endsWith(QByteArray(R"({"A":"0.25","B":"say \"hi\"\\\n中"}])")));
    QCOMPARE(Json::parse(out.constData())[2]["B"].get<std::string>(),
             std::string("say \"hi\"\\\n中"));

    TClientDataSet bare;
    QVERIFY(bare.CreateDataSet());
    QVERIFY(bare.Append() && bare.Post() && bare.Append() && bare.Post());
    QCOMPARE(TJSONDB::ClientDataSetToJSON(bare), QByteArray("[{},{}]"));

    // A closed table is opened for writing.
    ds.Close();
    QVERIFY(TJSONDB::ClientDataSetToJSON(ds).startsWith("[{\"A\":\"1\""));
}

void TestJsonDB::memberText_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("text");
    QTest::newRow("string") << QByteArray(R"({"m":"a b"})") << "a b";
    QTest::newRow("number") << QByteArray(R"({"m":0})") << "0";
    QTest::newRow("boolean") << QByteArray(R"({"m":true})") << "true";
    QTest::newRow("null") << QByteArray(R"({"m":null})") << "";
    QTest::newRow("missing") << QByteArray(R"({"M":"x"})") << "";
    QTest::newRow("not an object") << QByteArray(R"([1])") << "";
}

void TestJsonDB::memberText()
{
    QFETCH(QByteArray, object);
    QFETCH(QString, text);
    QCOMPARE(TJSONDB::MemberText(Json::parse(object.constData()), "m"), text);
}

QTEST_GUILESS_MAIN(TestJsonDB)
#include "tst_jsondb.moc"
