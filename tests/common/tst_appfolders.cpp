#include "common/AppFolders.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Where settings, log, Demo.txt and updates go for a writable and a read-only program folder.
class TestAppFolders : public QObject
{
    Q_OBJECT

private:
    static QProcessEnvironment environment(const QString& home, const QString& config,
                                           const QString& state)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home);
        if (!config.isNull())
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        if (!state.isNull())
            env.insert(QStringLiteral("XDG_STATE_HOME"), state);
        return env;
    }

private slots:
    void decision_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("xdgConfig");
        QTest::addColumn<QString>("xdgState");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("state");
        const QString opt = QStringLiteral("/opt/ferrovane/");
        QTest::newRow("writable: everything beside the programs") << true << "/x/cfg"
                                                                  << "/x/st" << opt << opt;
        QTest::newRow("read-only: XDG folders") << false << "/x/cfg"
                                                << "/x/st/"
                                                << "/x/cfg/ferrovane/"
                                                << "/x/st/ferrovane/";
        QTest::newRow("read-only: XDG unset, home defaults")
            << false << QString() << QString() << "/home/u/.config/ferrovane/"
            << "/home/u/.local/state/ferrovane/";
        QTest::newRow("read-only: relative XDG values count as unset")
            << false << "cfg"
            << ""
            << "/home/u/.config/ferrovane/"
            << "/home/u/.local/state/ferrovane/";
    }

    void decision()
    {
        QFETCH(bool, writable);
        QFETCH(QString, xdgConfig);
        QFETCH(QString, xdgState);
        const AppFolders folders =
            AppFolders::decide(QStringLiteral("/opt/ferrovane"), writable,
                               environment(QStringLiteral("/home/u"), xdgConfig, xdgState));
        QCOMPARE(folders.programFolderWritable(), writable);
        QCOMPARE(folders.programFolder(), QStringLiteral("/opt/ferrovane/"));
        QTEST(folders.configFolder(), "config");
        QTEST(folders.stateFolder(), "state");
    }

    void writableCheckAsksTheSystem()
    {
        QTemporaryDir dir;
        QVERIFY(AppFolders::isWritableByUser(dir.path()));
        QVERIFY(!AppFolders::isWritableByUser(dir.filePath(QStringLiteral("missing"))));
        if (::geteuid() == 0)
            QSKIP("root may write into a folder without write permission");
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!AppFolders::isWritableByUser(dir.path()));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void firstStartCopiesTheShippedSettings()
    {
        QTemporaryDir program;
        QTemporaryDir home;
        const QByteArray shipped = "[LocalServer]\r\nPrintPort=19091\r\n";
        QVERIFY(TestFiles::write(program.filePath(QStringLiteral("Ferrovane.ini")), shipped));
        QVERIFY(QFile::setPermissions(program.filePath(QStringLiteral("Ferrovane.ini")),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const AppFolders folders = AppFolders::decide(
            program.path(), false, environment(home.path(), QString(), QString()));

        QString error;
        QVERIFY2(folders.prepare(&error), qPrintable(error));
        QVERIFY(QFileInfo(folders.stateFolder()).isDir());
        const QString own = folders.configFolder() + QStringLiteral("Ferrovane.ini");
        QCOMPARE(TestFiles::read(own), shipped);
        QVERIFY(QFileInfo(own).isWritable());

        // A user's own settings are never replaced by the shipped file.
        const QByteArray changed = "[LocalServer]\r\nPrintPort=20000\r\n";
        QVERIFY(TestFiles::write(own, changed));
        QVERIFY(folders.prepare(&error));
        QCOMPARE(TestFiles::read(own), changed);
    }

    void writableFolderIsLeftAsItIs()
    {
        QTemporaryDir program;
        QTemporaryDir home;
        const AppFolders folders = AppFolders::decide(
            program.path(), true, environment(home.path(), QString(), QString()));
        QVERIFY(folders.prepare());
        QVERIFY(QDir(home.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAppFolders)
#include "tst_appfolders.moc"
