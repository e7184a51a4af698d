#include "report/core/TClientDataSet.h"
#include "report/core/TfrxDBDataset.h"

#include <QtTest>

namespace {

// Name (text, 100), Qty (number), Flag (boolean), opened.
void makeTable(TClientDataSet& ds)
{
    QVERIFY(ds.AddFieldDef(QStringLiteral("Name"), TFieldType::ftWideString, 100, false));
    QVERIFY(ds.AddFieldDef(QStringLiteral("Qty"), TFieldType::ftFloat, 0, false));
    QVERIFY(ds.AddFieldDef(QStringLiteral("Flag"), TFieldType::ftBoolean, 0, false));
    QVERIFY(ds.CreateDataSet());
}

void appendRow(TClientDataSet& ds, const QString& name, const QString& qty)
{
    QVERIFY(ds.Append());
    QVERIFY(ds.FindField(QStringLiteral("Name"))->SetAsString(name));
    QVERIFY(ds.FindField(QStringLiteral("Qty"))->SetAsString(qty));
    QVERIFY(ds.Post());
}

} // namespace

class TestClientDataSet : public QObject
{
    Q_OBJECT

private slots:
    void numberField_data();
    void numberField();
    void textFieldKeepsItsWidth();
    void definitions();
    void cursorAndEditing();
    void dataSourceAliases();
};

void TestClientDataSet::numberField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("stored"); // AsString afterwards
    QTest::newRow("integer") << "3" << true << "3";
    QTest::newRow("decimal") << "12.5" << true << "12.5";
    QTest::newRow("negative exponent") << "-1.5e-3" << true << "-0.0015";
    QTest::newRow("blanks") << " 7 " << true << "7";
    QTest::newRow("empty: no value") << "" << true << "";
    QTest::newRow("comma is not the separator") << "1,5" << false << "";
    QTest::newRow("text") << "abc" << false << "";
    QTest::newRow("JSON boolean spelling") << "true" << false << "";
}

void TestClientDataSet::numberField()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, stored);
    TClientDataSet ds;
    makeTable(ds);
    QVERIFY(ds.Append());
    TField* qty = ds.FindField(QStringLiteral("qty")); // names are case-blind
    QVERIFY(qty);
    QString error;
    QCOMPARE(qty->SetAsString(text, &error), ok);
    if (!ok)
        QVERIFY2(error.contains(text), qPrintable(error));
    QVERIFY(ds.Post());
    QCOMPARE(qty->AsString(), stored);
    QCOMPARE(qty->IsNull(), stored.isEmpty());
}

void TestClientDataSet::textFieldKeepsItsWidth()
{
    TClientDataSet ds;
    makeTable(ds);
    appendRow(ds, QString(150, u'字'), QStringLiteral("1"));
    QCOMPARE(ds.FindField(QStringLiteral("Name"))->AsString(), QString(100, u'字'));
    QCOMPARE(ds.FindField(QStringLiteral("Name"))->Size(), 100);
}

void TestClientDataSet::definitions()
{
    TClientDataSet ds;
    QString error;
    QVERIFY(ds.AddFieldDef(QStringLiteral("A"), TFieldType::ftWideString, 100, false, &error));
    QVERIFY(!ds.AddFieldDef(QStringLiteral("a"), TFieldType::ftFloat, 0, false, &error));
    QVERIFY(error.contains(u'a'));
    QVERIFY(!ds.AddFieldDef(QString(), TFieldType::ftFloat, 0, false, &error));
    QVERIFY(ds.CreateDataSet());
    QCOMPARE(ds.FieldCount(), 1);
    TField* a = ds.Fields(0);
    QCOMPARE(a->DisplayLabel(), QStringLiteral("A")); // the name until a label is set
    a->SetDisplayLabel(QStringLiteral("甲"));
    QCOMPARE(a->DisplayLabel(), QStringLiteral("甲"));
    QVERIFY(!ds.FindField(QStringLiteral("B")));

    // Writing outside an append or edit is refused, not silently lost.
    QVERIFY(!a->SetAsString(QStringLiteral("x"), &error));
    QVERIFY(!error.isEmpty());

    // A required field without a value keeps the record from being stored.
    TClientDataSet req;
    QVERIFY(req.AddFieldDef(QStringLiteral("R"), TFieldType::ftWideString, 10, true));
    QVERIFY(req.CreateDataSet());
    QVERIFY(req.Append());
    QVERIFY(!req.Post(&error));
    req.Cancel();
    QCOMPARE(req.RecordCount(), 0);

    // No fields: records can still be counted.
    TClientDataSet none;
    QVERIFY(none.CreateDataSet());
    QVERIFY(none.Append());
    QVERIFY(none.Post());
    QCOMPARE(none.RecordCount(), 1);
}

void TestClientDataSet::cursorAndEditing()
{
    TClientDataSet ds;
    makeTable(ds);
    QVERIFY(ds.IsEmpty());
    QVERIFY(ds.Eof());
    QCOMPARE(ds.RecNo(), 0);
    QVERIFY(ds.FindField(QStringLiteral("Name"))->IsNull()); // no record to read
    appendRow(ds, QStringLiteral("a"), QStringLiteral("1"));
    appendRow(ds, QStringLiteral("b"), QStringLiteral("2"));
    appendRow(ds, QStringLiteral("c"), QString());
    QCOMPARE(ds.RecordCount(), 3);

    QStringList seen;
    for (ds.First(); !ds.Eof(); ds.Next())
        seen << ds.FindField(QStringLiteral("Name"))->AsString() + u'=' +
                    ds.FindField(QStringLiteral("Qty"))->AsString();
    QCOMPARE(seen, QStringList({"a=1", "b=2", "c="}));
    QCOMPARE(ds.RecNo(), 3);

    QVERIFY(ds.SetRecNo(2));
    QVERIFY(ds.Edit());
    QVERIFY(ds.FindField(QStringLiteral("Qty"))->SetAsString(QStringLiteral("20")));
    ds.Cancel();
    QCOMPARE(ds.FindField(QStringLiteral("Qty"))->AsString(), QStringLiteral("2"));
    QVERIFY(ds.Edit());
    QVERIFY(ds.FindField(QStringLiteral("Qty"))->SetAsString(QStringLiteral("20")));
    ds.First(); // moving on stores the pending change
    QCOMPARE(ds.ValueAt(1, 1).toDouble(), 20.0);
    QVERIFY(!ds.SetRecNo(4));
    QVERIFY(!ds.ValueAt(3, 0).isValid());

    ds.DisableControls();
    ds.DisableControls();
    ds.EnableControls();
    QVERIFY(ds.ControlsDisabled());
    ds.EnableControls();
    QVERIFY(!ds.ControlsDisabled());

    ds.EmptyDataSet();
    QCOMPARE(ds.RecordCount(), 0);
    QCOMPARE(ds.FieldCount(), 3);
}

void TestClientDataSet::dataSourceAliases()
{
    TClientDataSet ds;
    makeTable(ds);
    appendRow(ds, QStringLiteral("苹果"), QStringLiteral("2.5"));
    appendRow(ds, QStringLiteral("梨"), QStringLiteral("4"));

    TfrxDBDataset src;
    src.SetDataSet(&ds);
    src.SetUserName(QStringLiteral("Items"));
    // Without aliases every field shows under its name.
    QCOMPARE(src.FieldNames(), QStringList({"Name", "Qty", "Flag"}));
    src.FieldAliases() = QStringList({"Name=品名", "Qty=数量", "-Flag=Flag"});
    QCOMPARE(src.FieldNames(), QStringList({"品名", "数量"}));
    QCOMPARE(src.RecordCount(), 2);
    src.First();
    QCOMPARE(src.DisplayText(QStringLiteral("品名")), QStringLiteral("苹果"));
    QCOMPARE(src.Value(QStringLiteral("数量")).toDouble(), 2.5);
    QCOMPARE(src.DisplayText(QStringLiteral("name")),
             QStringLiteral("苹果")); // real name still works
    QVERIFY(!src.HasField(QStringLiteral("重量")));
    QVERIFY(!src.Value(QStringLiteral("重量")).isValid());
    QVERIFY(src.IsNull(QStringLiteral("重量")));
    src.Next();
    QCOMPARE(src.DisplayText(QStringLiteral("品名")), QStringLiteral("梨"));
    QCOMPARE(src.RecNo(), 2);
    src.Next();
    QVERIFY(src.Eof());

    TfrxDBDataset unbound;
    QVERIFY(unbound.Eof());
    QCOMPARE(unbound.RecordCount(), 0);
    QVERIFY(unbound.FieldNames().isEmpty());
}

QTEST_GUILESS_MAIN(TestClientDataSet)
#include "tst_clientdataset.moc"
