// The settings file's keys: what a missing key reads as, what a written one reads back as,
// and where the dock's own file lies.
#include "common/AppFolders.h"
#include "common/Settings.h"
#include "common/TUSystem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("Ferrovane.ini")); }

private slots:
    void init() { QFile::remove(path()); }

    void cleanupTestCase()
    {
        TUSystem::OverrideAppPathForTesting(QString());
        AppFolders::resetForTesting();
    }

    void missingKeysReadAsTheirDefaults()
    {
        const Settings settings(path());
        QCOMPARE(settings.text(Settings::ServerIP), QStringLiteral("127.0.0.1"));
        QCOMPARE(settings.text(Settings::ServerPort), QStringLiteral("19092"));
        QCOMPARE(settings.integer(Settings::CardMachineType), 999);
        QCOMPARE(settings.integer(Settings::CardBaudRate), 9600);
        QCOMPARE(settings.text(Settings::PrintPort), QString());
        QVERIFY(!settings.flag(Settings::PrintDemoTxt));
        // A caller's own default wins where the key has none of its own.
        QCOMPARE(settings.integer(Settings::MaxCopies, 50), 50);
        QCOMPARE(settings.text(Settings::CipherKey, QStringLiteral("\n")), QStringLiteral("\n"));
        QVERIFY(!QFile::exists(path())); // reading creates nothing
    }

    void writtenKeysReadBack_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Other bytes stay as they were; section and key match in any case, and the line is
        // written in the key's own spelling.
        QTest::newRow("new file") << QByteArray() << QByteArray("[Setting]\r\nPrintDemoTxt=1\r\n");
        QTest::newRow("existing key, other case")
            << QByteArray("; dock\r\n[setting]\r\nprintdemotxt = 0\r\nPrinterName=A\r\n")
            << QByteArray("; dock\r\n[setting]\r\nPrintDemoTxt=1\r\nPrinterName=A\r\n");
    }

    void writtenKeysReadBack()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        if (!before.isEmpty()) {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        Settings settings(path());
        QVERIFY(settings.setText(Settings::PrintDemoTxt, QStringLiteral("1")));
        QVERIFY(settings.flag(Settings::PrintDemoTxt));
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), after);
    }

    void theDocksFileLiesInTheSettingsFolder()
    {
        TUSystem::OverrideAppPathForTesting(m_dir.path());
        AppFolders::resetForTesting();
        QCOMPARE(Settings::filePath(), TUSystem::GetConfigPath() + QStringLiteral("Ferrovane.ini"));
        QCOMPARE(Settings().fileName(), Settings::filePath());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
