#include "common/IniFile.h"
#include "common/NarrowCodePage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.path() + QStringLiteral("/Ferrovane.ini"); }
    void put(const QByteArray& bytes)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray contents() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A hand-written file from a Windows machine: CR LF, GBK, comments, odd spacing.
    const QByteArray m_handWritten =
        QByteArray("; settings\r\n"
                   "[CardSet]\r\n"
                   "cardType=0\r\n"
                   "\r\n"
                   "[setting]\r\n"
                   "printdemotxt=1\r\n"
                   "LblPrinterName = \xB1\xEA\xC7\xA9\xB4\xF2\xD3\xA1\xBB\xFA\r\n" // 标签打印机
                   "Flag01=01\r\n"
                   "\r\n"
                   "[LocalServer]\r\n"
                   "PrintPort=19091\r\n"
                   "Hex=0x10\r\n"
                   "Bad=12abc\r\n");

private slots:
    void init()
    {
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path());
    }

    void reads_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("names case-blind") << "Setting"
                                          << "PrintDemoTxt"
                                          << "1";
        QTest::newRow("GBK value, spaces trimmed") << "SETTING"
                                                   << "lblprintername"
                                                   << "标签打印机";
        QTest::newRow("01 read as written") << "Setting"
                                            << "Flag01"
                                            << "01";
        QTest::newRow("missing key") << "Setting"
                                     << "Nope"
                                     << "dflt";
        QTest::newRow("missing section") << "Update"
                                         << "WebUrl"
                                         << "dflt";
        QTest::newRow("key of another section") << "CardSet"
                                                << "PrintPort"
                                                << "dflt";
    }

    void reads()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        put(m_handWritten);
        QCOMPARE(IniFile(path()).readString(section, key, QStringLiteral("dflt")), expected);
    }

    void flags()
    {
        put(m_handWritten);
        IniFile ini(path());
        QVERIFY(ini.readFlag(QStringLiteral("Setting"), QStringLiteral("PrintDemoTxt")));
        QVERIFY(!ini.readFlag(QStringLiteral("Setting"), QStringLiteral("Flag01")));
        QVERIFY(!ini.readFlag(QStringLiteral("Setting"), QStringLiteral("Missing")));
    }

    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "19091" << 19091;
        QTest::newRow("hexadecimal") << "0x10" << 16;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("trailing letters") << "12abc" << 999;
        QTest::newRow("empty") << "" << 999;
        QTest::newRow("bad hex") << "0xZZ" << 999;
    }

    void integers()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(IniFile::parseInteger(text, 999), expected);
    }

    void integerReadsFromFile()
    {
        put(m_handWritten);
        IniFile ini(path());
        QCOMPARE(ini.readInteger(QStringLiteral("LocalServer"), QStringLiteral("Hex"), 7), 16);
        QCOMPARE(ini.readInteger(QStringLiteral("LocalServer"), QStringLiteral("Bad"), 7), 7);
        QCOMPARE(ini.readInteger(QStringLiteral("LocalServer"), QStringLiteral("PrintPort"), 7),
                 19091);
    }

    void missingFileGivesDefaultsAndFirstWriteCreatesIt()
    {
        IniFile ini(path());
        QCOMPARE(
            ini.readString(QStringLiteral("Update"), QStringLiteral("WebUrl"), QStringLiteral("x")),
            QStringLiteral("x"));
        QVERIFY(ini.writeString(QStringLiteral("Update"), QStringLiteral("WebUrl"),
                                QStringLiteral("http://h/")));
        QCOMPARE(contents(), QByteArray("[Update]\r\nWebUrl=http://h/\r\n"));
    }

    void oneKeyWriteKeepsTheRestByteForByte_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("change, spelled differently")
            << "SETTING"
            << "PrintDemoTxt"
            << "0" << QByteArray("printdemotxt=1\r\n") << QByteArray("PrintDemoTxt=0\r\n");
        QTest::newRow("add to section before its blank line")
            << "CardSet"
            << "port"
            << "3" << QByteArray("cardType=0\r\n\r\n")
            << QByteArray("cardType=0\r\nport=3\r\n\r\n");
        QTest::newRow("Chinese value in GBK")
            << "Setting"
            << "LblPrinterName"
            << "条码机"
            << QByteArray("LblPrinterName = \xB1\xEA\xC7\xA9\xB4\xF2\xD3\xA1\xBB\xFA\r\n")
            << QByteArray("LblPrinterName=\xCC\xF5\xC2\xEB\xBB\xFA\r\n");
        QTest::newRow("new section at the end")
            << "Update"
            << "WebUrl"
            << "http://h/a/" << QByteArray("Bad=12abc\r\n")
            << QByteArray("Bad=12abc\r\n[Update]\r\nWebUrl=http://h/a/\r\n");
        QTest::newRow("line breaks cannot inject keys")
            << "Update"
            << "WebUrl"
            << "http://h/\r\n[Setting]\r\nPrintDemoTxt=1" << QByteArray("Bad=12abc\r\n")
            << QByteArray("Bad=12abc\r\n[Update]\r\nWebUrl=http://h/[Setting]PrintDemoTxt=1\r\n");
    }

    void oneKeyWriteKeepsTheRestByteForByte()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        put(m_handWritten);
        QVERIFY(m_handWritten.contains(before));
        QVERIFY(IniFile(path()).writeString(section, key, value));
        QByteArray expected = m_handWritten;
        expected.replace(m_handWritten.indexOf(before), before.size(), after);
        QCOMPARE(contents(), expected);
    }

    void lineEndsOfTheFileAreKept()
    {
        put("[a]\nx=1\n\n[b]\ny=2");
        QVERIFY(IniFile(path()).writeString(QStringLiteral("b"), QStringLiteral("z"),
                                            QStringLiteral("3")));
        QVERIFY(IniFile(path()).writeString(QStringLiteral("a"), QStringLiteral("w"),
                                            QStringLiteral("4")));
        QCOMPARE(contents(), QByteArray("[a]\nx=1\nw=4\n\n[b]\ny=2\nz=3\n"));
    }

    void longValuesAreCut()
    {
        IniFile ini(path());
        QVERIFY(ini.writeString(QStringLiteral("S"), QStringLiteral("k"),
                                QString(3000, QLatin1Char('v'))));
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k")).size(), 2047);
    }

    void readOnlyFileFailsWithMessage()
    {
        put(m_handWritten);
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QString error;
        QVERIFY(!IniFile(path()).writeString(QStringLiteral("Setting"),
                                             QStringLiteral("PrintDemoTxt"), QStringLiteral("0"),
                                             &error));
        QCOMPARE(error, QStringLiteral("Unable to write to %1").arg(path()));
        QCOMPARE(contents(), m_handWritten);
    }

    void missingFolderFailsWithMessage()
    {
        const QString missing = m_dir.path() + QStringLiteral("/absent/Ferrovane.ini");
        QString error;
        QVERIFY(!IniFile(missing).writeString(QStringLiteral("S"), QStringLiteral("k"),
                                              QStringLiteral("v"), &error));
        QCOMPARE(error, QStringLiteral("Unable to write to %1").arg(missing));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
