#include "report/core/TClientDataSet.h"
#include "report/dataset/TUAppDataSet.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Code, Name; one record per pair, cursor on the first record.
std::unique_ptr<TClientDataSet> table(const QList<QPair<QString, QString>>& rows)
{
    auto t = std::make_unique<TClientDataSet>();
    t->AddFieldDef(QStringLiteral("Code"), TFieldType::ftString, 20, false);
    t->AddFieldDef(QStringLiteral("Name"), TFieldType::ftWideString, 40, false);
    t->AddFieldDef(QStringLiteral("Qty"), TFieldType::ftInteger, 0, false);
    t->CreateDataSet();
    for (const auto& [code, name] : rows) {
        t->Append();
        t->FindField(QStringLiteral("Code"))->SetAsString(code);
        t->FindField(QStringLiteral("Name"))->SetAsString(name);
        t->Post();
    }
    t->First();
    return t;
}

} // namespace

class TestAppDataSet : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxRecorder> m_recorder;

private slots:
    void init() { m_recorder = std::make_unique<MessageBoxRecorder>(); }
    void cleanup() { m_recorder.reset(); }

    void addStrItems()
    {
        auto t = table({{"1", "甲"}, {"2", "乙"}, {"3", "丙"}});
        t->SetRecNo(2);
        QStringList items{QStringLiteral("old")};
        UAppDataSet.AddStrItems(t.get(), QStringLiteral("name"), items);
        QCOMPARE(items, QStringList({"甲", "乙", "丙"}));
        QCOMPARE(t->RecNo(), 2);
        QVERIFY(!t->ControlsDisabled());

        // Numbers give their text; a pending append is left alone.
        t->Append();
        t->FindField(QStringLiteral("Qty"))->SetAsString(QStringLiteral("5"));
        UAppDataSet.AddStrItems(t.get(), QStringLiteral("Qty"), items);
        QCOMPARE(items, QStringList({"", "", ""}));
        QCOMPARE(t->state(), TClientDataSet::State::Insert);
        QCOMPARE(t->FindField(QStringLiteral("Qty"))->AsString(), QStringLiteral("5"));
    }

    void addStrItemsWithoutTable_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("no table") << "none";
        QTest::newRow("closed") << "closed";
        QTest::newRow("no such field") << "field";
    }

    void addStrItemsWithoutTable()
    {
        QFETCH(QString, situation);
        auto t = table({{"1", "a"}});
        if (situation == QLatin1String("closed"))
            t->Close();
        QStringList items{QStringLiteral("old")};
        UAppDataSet.AddStrItems(situation == QLatin1String("none") ? nullptr : t.get(),
                                situation == QLatin1String("field") ? QStringLiteral("Nope")
                                                                    : QStringLiteral("Name"),
                                items);
        QVERIFY(items.isEmpty());
    }

    void getStrItemsIndex()
    {
        auto t = table({{"1", "a"}, {"2", "b"}, {"3", "c"}});
        const QStringList items{"x", "b", "b", "c"};
        t->Last();
        QCOMPARE(UAppDataSet.GetStrItemsIndex(t.get(), QStringLiteral("Name"), items), 3);
        t->SetRecNo(2);
        QCOMPARE(UAppDataSet.GetStrItemsIndex(t.get(), QStringLiteral("Name"), items), 1);
        t->First();
        QCOMPARE(UAppDataSet.GetStrItemsIndex(t.get(), QStringLiteral("Name"), items), -1);
        QCOMPARE(UAppDataSet.GetStrItemsIndex(t.get(), QStringLiteral("Nope"), items), -1);
        QCOMPARE(UAppDataSet.GetStrItemsIndex(nullptr, QStringLiteral("Name"), items), -1);
    }

    void isRepeated_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("mode"); // browse at record 1, append or edit record 1
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("repeated");
        // Stored: (A, x), (A, y), (B, x)
        QTest::newRow("browse, shared code") << "Code"
                                             << "browse"
                                             << ""
                                             << "" << true;
        QTest::newRow("browse, code and name") << "Code;Name"
                                               << "browse"
                                               << ""
                                               << "" << false;
        QTest::newRow("browse, name") << " Name ;"
                                      << "browse"
                                      << ""
                                      << "" << true;
        QTest::newRow("append, existing") << "Code;Name"
                                          << "append"
                                          << "B"
                                          << "x" << true;
        QTest::newRow("append, new") << "Code;Name"
                                     << "append"
                                     << "B"
                                     << "y" << false;
        QTest::newRow("append, case differs") << "Code"
                                              << "append"
                                              << "b"
                                              << "" << false;
        QTest::newRow("edit, unchanged") << "Code;Name"
                                         << "edit"
                                         << "A"
                                         << "x" << false;
        QTest::newRow("edit, onto another") << "Code;Name"
                                            << "edit"
                                            << "A"
                                            << "y" << true;
        QTest::newRow("edit, onto nothing") << "Code;Name"
                                            << "edit"
                                            << "C"
                                            << "x" << false;
    }

    void isRepeated()
    {
        QFETCH(QString, keys);
        QFETCH(QString, mode);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, repeated);
        auto t = table({{"A", "x"}, {"A", "y"}, {"B", "x"}});
        if (mode == QLatin1String("append"))
            QVERIFY(t->Append());
        else if (mode == QLatin1String("edit"))
            QVERIFY(t->Edit());
        if (mode != QLatin1String("browse")) {
            t->FindField(QStringLiteral("Code"))->SetAsString(code);
            t->FindField(QStringLiteral("Name"))->SetAsString(name);
        }
        QString error;
        QCOMPARE(UAppDataSet.IsRepeated(t.get(), keys, &error), repeated);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void isRepeatedFailures_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("haveTable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no key") << "" << true << "请首先设置主键字段。";
        QTest::newRow("only separators") << ";;" << true << "请首先设置主键字段。";
        QTest::newRow("no key, no table") << "" << false << "请首先设置主键字段。";
        QTest::newRow("unknown field") << "Code;Nope" << true << "No field named Nope";
        QTest::newRow("no table") << "Code" << false << "The table is not open";
    }

    void isRepeatedFailures()
    {
        QFETCH(QString, keys);
        QFETCH(bool, haveTable);
        QFETCH(QString, reason);
        auto t = table({{"A", "x"}, {"A", "x"}});
        QString error;
        QVERIFY(!UAppDataSet.IsRepeated(haveTable ? t.get() : nullptr, keys, &error));
        QCOMPARE(error, reason);
        error.clear();
        QVERIFY(!UAppDataSet.CtrlRepeat(haveTable ? t.get() : nullptr, keys, &error));
        QCOMPARE(error, reason);
        QVERIFY(m_recorder->boxes().isEmpty());
    }

    void ctrlRepeat()
    {
        auto t = table({{"A", "x"}, {"B", "y"}});
        QVERIFY(t->Append());
        t->FindField(QStringLiteral("Code"))->SetAsString(QStringLiteral("B"));
        QString error;
        QVERIFY(!UAppDataSet.CtrlRepeat(t.get(), QStringLiteral("Code"), &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(m_recorder->boxes().size(), 1);
        QCOMPARE(m_recorder->boxes().first().text, QStringLiteral("录入重复。"));
        QCOMPARE(m_recorder->boxes().first().flags, quint16(0x10));
        // The record stays as typed for the user to correct.
        QCOMPARE(t->state(), TClientDataSet::State::Insert);
        QCOMPARE(t->FindField(QStringLiteral("Code"))->AsString(), QStringLiteral("B"));

        t->FindField(QStringLiteral("Code"))->SetAsString(QStringLiteral("C"));
        QVERIFY(UAppDataSet.CtrlRepeat(t.get(), QStringLiteral("Code"), &error));
        QCOMPARE(m_recorder->boxes().size(), 1);
    }

    void saveFieldToFile()
    {
        QTemporaryDir dir;
        auto t = table({{"A", "标签 text"}});
        const TField* field = t->FindField(QStringLiteral("Name"));
        const QString file = dir.filePath(QStringLiteral("new/deeper/out.txt"));
        QString error;
        QVERIFY2(UAppDataSet.SaveFieldToFile(field, file, false, &error), qPrintable(error));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QStringLiteral("标签 text").toUtf8());
        f.close();

        // Text that is no zlib stream cannot be inflated: false, the old file untouched.
        QVERIFY(!UAppDataSet.SaveFieldToFile(field, file, true, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QStringLiteral("标签 text").toUtf8());
        f.close();

        // A file where a folder must go.
        QVERIFY(!UAppDataSet.SaveFieldToFile(field, file + QStringLiteral("/below.txt"), false,
                                             &error));
        QVERIFY(!UAppDataSet.SaveFieldToFile(nullptr, file, false, &error));
    }
};

QTEST_MAIN(TestAppDataSet)
#include "tst_appdataset.moc"
