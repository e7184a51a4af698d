#include "framework/TQvrCommonVar.h"

#include "common/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCommonVar : public QObject
{
    Q_OBJECT

private slots:
    void lookups_data()
    {
        QTest::addColumn<QStringList>("sets"); // name, value, name, value, ...
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QString>("expected");
        QTest::newRow("never set") << QStringList{} << "Key" << "";
        QTest::newRow("case-blind replace") << QStringList{"Key", "1", "key", "2"} << "KEY" << "2";
        QTest::newRow("value with =") << QStringList{"url", "a=b=c"} << "URL" << "a=b=c";
        QTest::newRow("name with = found by its first part")
            << QStringList{"a=b", "c"} << "a" << "b=c";
        QTest::newRow("first of two lines")
            << QStringList{"x", "1", "y", "2"} << "y" << "2";
    }

    void lookups()
    {
        QFETCH(QStringList, sets);
        QFETCH(QString, ask);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        TQvrCommonVar vars(dir.path() + QStringLiteral("/Ferrovane.ini"));
        for (qsizetype i = 0; i + 1 < sets.size(); i += 2)
            vars.SetValue(sets.at(i), sets.at(i + 1));
        QCOMPARE(vars.GetValue(ask), expected);
    }

    void replacedLineTakesTheNewSpelling()
    {
        QTemporaryDir dir;
        TQvrCommonVar vars(dir.path() + QStringLiteral("/Ferrovane.ini"));
        vars.SetValue(QStringLiteral("Key"), QStringLiteral("1"));
        vars.SetValue(QStringLiteral("key"), QStringLiteral("2"));
        vars.SetValue(QStringLiteral("Other"), QStringLiteral("3"));
        vars.SetValue(QStringLiteral("KEY"), QStringLiteral("4"));
        // Still one line for the name, first in place.
        QCOMPARE(vars.GetValue(QStringLiteral("key")), QStringLiteral("4"));
        QCOMPARE(vars.GetValue(QStringLiteral("other")), QStringLiteral("3"));
    }

    void configDefaultsAndWrites()
    {
        QTemporaryDir dir;
        const QString ini = dir.path() + QStringLiteral("/Ferrovane.ini");
        TQvrCommonVar vars(ini);
        TQvrConfig* config = vars.GetConfig();
        QCOMPARE(config, vars.GetConfig());
        QCOMPARE(config->ServerIP(), QStringLiteral("127.0.0.1"));
        QCOMPARE(config->Port(), QStringLiteral("19092"));
        QCOMPARE(config->UpdateUrl(), QString());
        QVERIFY(!QFile::exists(ini));

        QVERIFY(config->SetPort(QStringLiteral("8080")));
        QVERIFY(config->SetUpdateUrl(QStringLiteral("http://127.0.0.1:9/app/")));
        QCOMPARE(IniFile(ini).readString(QStringLiteral("CloudServer"), QStringLiteral("Port")),
                 QStringLiteral("8080"));
        TQvrConfig second(ini);
        QCOMPARE(second.Port(), QStringLiteral("8080"));
        QCOMPARE(second.UpdateUrl(), QStringLiteral("http://127.0.0.1:9/app/"));
        QCOMPARE(second.ServerIP(), QStringLiteral("127.0.0.1"));
    }
};

QTEST_GUILESS_MAIN(TestCommonVar)
#include "tst_commonvar.moc"
