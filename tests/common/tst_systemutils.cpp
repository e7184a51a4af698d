#include "common/TUSystem.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

class TestSystemUtils : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void cleanupTestCase() { TUSystem::OverrideAppPathForTesting(QString()); }

    void fileDateAndNames()
    {
        const QString file = path(QStringLiteral("dated.txt"));
        QVERIFY(TestFiles::write(file, "x"));
        const QDateTime when(QDate(2021, 6, 7), QTime(8, 9, 10));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(USystem.GetFileDate(file), when);
        QVERIFY(!USystem.GetFileDate(path(QStringLiteral("none.txt"))).isValid());

        QCOMPARE(USystem.GetOSVersion(), osUnknown);
        QCOMPARE(USystem.GetComputerName(), QSysInfo::machineHostName());
        QVERIFY(!USystem.GetComputerName().isEmpty());
        QCOMPARE(USystem.GetCurrentDir(), QDir::currentPath());
    }

    void hostToIp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QString>("ip");
        QTest::newRow("localhost") << "localhost" << true << "127.0.0.1";
        QTest::newRow("dotted") << "127.0.0.1" << true << "127.0.0.1";
        QTest::newRow("other loopback") << "127.1.2.3" << true << "127.1.2.3";
        QTest::newRow("empty") << "" << false << "untouched";
    }

    void hostToIp()
    {
        QFETCH(QString, name);
        QFETCH(bool, resolved);
        QFETCH(QString, ip);
        QString out = QStringLiteral("untouched");
        QCOMPARE(USystem.HostToIP(name, out), resolved);
        QCOMPARE(out, ip);
    }

    void computerIp()
    {
        // Only when the host name resolves locally: the test must not ask a name server.
        const QByteArray hosts = TestFiles::read(QStringLiteral("/etc/hosts"));
        if (!hosts.contains(QSysInfo::machineHostName().toUtf8()))
            QSKIP("the host name is not in /etc/hosts");
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(USystem.GetComputerIP())
                    .hasMatch());
    }

    void copyDirectory()
    {
        const QString src = path(QStringLiteral("copy-src/"));
        const QString dst = path(QStringLiteral("copy-dst/"));
        QVERIFY(TestFiles::write(src + QStringLiteral("a.txt"), "A"));
        QVERIFY(TestFiles::write(src + QStringLiteral(".hidden"), "H"));
        QVERIFY(TestFiles::write(src + QStringLiteral("sub/b.txt"), "B"));
        QVERIFY(
            TestFiles::write(src + QStringLiteral("sub/deeper/中文.bin"), QByteArray("\0\1\2", 3)));
        QVERIFY(QDir().mkpath(src + QStringLiteral("empty")));
        QVERIFY(QFile::link(QStringLiteral("a.txt"), src + QStringLiteral("link")));
        // An existing read-only target file is overwritten.
        QVERIFY(TestFiles::write(dst + QStringLiteral("a.txt"), "old content"));
        QVERIFY(QFile::setPermissions(dst + QStringLiteral("a.txt"), QFile::ReadOwner));
        QVERIFY(TestFiles::write(dst + QStringLiteral("extra.txt"), "E"));

        QString error;
        QVERIFY2(USystem.CopyDirectory(src, dst, &error), qPrintable(error));
        QCOMPARE(TestFiles::read(dst + QStringLiteral("a.txt")), QByteArray("A"));
        QCOMPARE(TestFiles::read(dst + QStringLiteral(".hidden")), QByteArray("H"));
        QCOMPARE(TestFiles::read(dst + QStringLiteral("sub/b.txt")), QByteArray("B"));
        QCOMPARE(TestFiles::read(dst + QStringLiteral("sub/deeper/中文.bin")),
                 QByteArray("\0\1\2", 3));
        QVERIFY(QFileInfo(dst + QStringLiteral("empty")).isDir());
        // A relative link stays relative, so it points into the copy.
        QCOMPARE(QFileInfo(dst + QStringLiteral("link")).symLinkTarget(),
                 QFileInfo(dst + QStringLiteral("a.txt")).absoluteFilePath());
        QCOMPARE(TestFiles::read(dst + QStringLiteral("link")), QByteArray("A"));
        QCOMPARE(TestFiles::read(dst + QStringLiteral("extra.txt")), QByteArray("E"));
    }

    void copyDirectoryFailures()
    {
        const QString src = path(QStringLiteral("fail-src/"));
        QVERIFY(TestFiles::write(src + QStringLiteral("sub/b.txt"), "B"));
        QString error;
        QVERIFY(!USystem.CopyDirectory(path(QStringLiteral("nothing/")), path(QStringLiteral("t/")),
                                       &error));
        QVERIFY(!error.isEmpty());
        // Into itself would never end.
        QVERIFY(!USystem.CopyDirectory(src, src + QStringLiteral("sub/inner/"), &error));
        QVERIFY(!QFileInfo::exists(src + QStringLiteral("sub/inner")));
        QVERIFY(!USystem.CopyDirectory(src, src, &error));
        // A file where the target needs a folder stops the copy.
        const QString dst = path(QStringLiteral("fail-dst/"));
        QVERIFY(TestFiles::write(dst + QStringLiteral("sub"), "a file, not a folder"));
        QVERIFY(!USystem.CopyDirectory(src, dst, &error));
        QVERIFY(!error.isEmpty());
    }

    void emptyDirectory()
    {
        const QString outside = path(QStringLiteral("outside/keep.txt"));
        QVERIFY(TestFiles::write(outside, "K"));
        const QString tree = path(QStringLiteral("tree/"));
        QVERIFY(TestFiles::write(tree + QStringLiteral("a.txt"), "A"));
        QVERIFY(TestFiles::write(tree + QStringLiteral(".hidden/b.txt"), "B"));
        QVERIFY(TestFiles::write(tree + QStringLiteral("sub/deeper/c.txt"), "C"));
        QVERIFY(QFile::setPermissions(tree + QStringLiteral("a.txt"), QFile::ReadOwner));
        QVERIFY(QFile::link(path(QStringLiteral("outside")), tree + QStringLiteral("to-outside")));
        QString error;
        QVERIFY2(USystem.EmptyDirectory(tree, &error), qPrintable(error));
        QVERIFY(!QFileInfo::exists(tree));
        // The link went, not what it pointed at.
        QCOMPARE(TestFiles::read(outside), QByteArray("K"));

        QVERIFY(!USystem.EmptyDirectory(path(QStringLiteral("tree/")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("alias"))));
        // Named with a trailing delimiter the link still is no folder of its own.
        QVERIFY(!USystem.EmptyDirectory(path(QStringLiteral("alias/")), &error));
        QCOMPARE(TestFiles::read(outside), QByteArray("K"));
        QVERIFY(QFileInfo(path(QStringLiteral("alias"))).isSymLink());
    }

    void iniValues()
    {
        const QString ini = path(QStringLiteral("values.ini"));
        QVERIFY(TestFiles::write(ini, "[Main]\r\nName=old\r\n"));
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup));
        QCOMPARE(USystem.GetIniValue(ini, QStringLiteral("main"), QStringLiteral("NAME")),
                 QStringLiteral("old"));
        QCOMPARE(USystem.GetIniValue(ini, QStringLiteral("Main"), QStringLiteral("none")),
                 QString());
        // A read-only file is made writable first, as the Windows attribute is cleared.
        QString error;
        QVERIFY2(USystem.SetIniValue(ini, QStringLiteral("Main"), QStringLiteral("Name"),
                                     QStringLiteral("新值"), &error),
                 qPrintable(error));
        QVERIFY(QFile::permissions(ini).testFlag(QFile::WriteOwner));
        QCOMPARE(USystem.GetIniValue(ini, QStringLiteral("Main"), QStringLiteral("Name")),
                 QStringLiteral("新值"));
        QCOMPARE(TestFiles::read(ini), QByteArray("[Main]\r\nName=\xD0\xC2\xD6\xB5\r\n"));

        const QString fresh = path(QStringLiteral("fresh/created.ini"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("fresh"))));
        QVERIFY(USystem.SetIniValue(fresh, QStringLiteral("S"), QStringLiteral("k"),
                                    QStringLiteral("v")));
        QCOMPARE(TestFiles::read(fresh), QByteArray("[S]\r\nk=v\r\n"));
    }

    void eraseSection_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("middle, any case, every copy")
            << QByteArray("; head\r\n[A]\r\nk=1\r\n[b]\r\nk=2\r\n\r\n[C]\r\nk=3\r\n[B]\r\nk=4")
            << "B" << QByteArray("; head\r\n[A]\r\nk=1\r\n[C]\r\nk=3\r\n");
        QTest::newRow("last, LF ends")
            << QByteArray("[A]\nk=1\n[B]\nk=2\n") << "B" << QByteArray("[A]\nk=1\n");
        QTest::newRow("first keeps BOM") << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n[B]\r\nk=2\r\n")
                                         << "a" << QByteArray("\xEF\xBB\xBF[B]\r\nk=2\r\n");
        QTest::newRow("chinese name (GBK)") << QByteArray("[\xD6\xD0]\r\nk=1\r\n[B]\r\nk=2\r\n")
                                            << "中" << QByteArray("[B]\r\nk=2\r\n");
        QTest::newRow("missing section")
            << QByteArray("[A]\r\nk=1\r\n") << "Z" << QByteArray("[A]\r\nk=1\r\n");
        QTest::newRow("bracket in a value is no section")
            << QByteArray("[A]\r\nk=[B]\r\n[B]\r\nx=1\r\n") << "B"
            << QByteArray("[A]\r\nk=[B]\r\n");
    }

    void eraseSection()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QByteArray, after);
        const QString ini = path(QStringLiteral("erase.ini"));
        QVERIFY(TestFiles::write(ini, before));
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner));
        QString error;
        QVERIFY2(USystem.EraseIniSection(ini, section, &error), qPrintable(error));
        QCOMPARE(TestFiles::read(ini), after);
    }

    void eraseSectionOfMissingFile()
    {
        const QString ini = path(QStringLiteral("never.ini"));
        QVERIFY(USystem.EraseIniSection(ini, QStringLiteral("A")));
        QVERIFY(!QFileInfo::exists(ini));
    }

    void defaultIniFile()
    {
        const QString folder = path(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(folder));
        TUSystem::OverrideAppPathForTesting(folder);
        const QString expected = folder + QStringLiteral("/tst_systemutils.ini");
        QCOMPARE(USystem.DefaultIniFileName(), expected);
        QVERIFY(USystem.SetDefaultIniValue(QStringLiteral("S"), QStringLiteral("k"),
                                           QStringLiteral("v")));
        QCOMPARE(USystem.GetDefaultIniValue(QStringLiteral("s"), QStringLiteral("K")),
                 QStringLiteral("v"));
        QVERIFY(USystem.EraseDefaultIniSection(QStringLiteral("S")));
        QCOMPARE(USystem.GetDefaultIniValue(QStringLiteral("S"), QStringLiteral("k")), QString());
        QVERIFY(QFile::exists(expected));
        QCOMPARE(TestFiles::read(expected), QByteArray());
        TUSystem::OverrideAppPathForTesting(QString());
    }
};

QTEST_GUILESS_MAIN(TestSystemUtils)
#include "tst_systemutils.moc"
