// Runs the real updater from a temporary program folder and looks at the folder afterwards.
#include "tests/support/ErrorLogRecords.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipBuilder.h"
#include "updater/TPackageSignature.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestNovalit : public QObject
{
    Q_OBJECT

private:
    QByteArray m_public;
    QByteArray m_secret;
    QByteArray m_otherSecret;

    QByteArray sign(const QByteArray& zip, const QByteArray& secret)
    {
        QByteArray out;
        QString error;
        const bool ok =
            TPackageSignature::Sign(zip, secret, QStringLiteral("1.0.0.2"), &out, &error);
        [&] { QVERIFY2(ok, qPrintable(error)); }();
        return out;
    }

    // Runs Novalit to its end; the folder is the program's folder.
    static int runNovalit(const QString& folder, const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FERROVANE_TEST_MSGBOX"), folder + "msgbox.txt");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::tempPath()); // never the program's folder
        process.start(folder + "Novalit", arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // A started host writes its note soon after Novalit ended; a second is plenty to be
    // sure that none comes.
    static QByteArray hostStarts(const QString& folder, bool expectOne)
    {
        const QString note = folder + "host-started.txt";
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < (expectOne ? 10000 : 1000) && !(expectOne && QFile::exists(note)))
            QThread::msleep(50);
        QThread::msleep(100);
        return TestFiles::read(note);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(FERROVANE_DIST_DIR "/Novalit"), "build the Novalit target first");
        QByteArray otherPublic;
        QVERIFY(TPackageSignature::GenerateKeyPair(&m_public, &m_secret, nullptr));
        QVERIFY(TPackageSignature::GenerateKeyPair(&otherPublic, &m_otherSecret, nullptr));
    }

    void run_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("package"); // empty: none waits
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("expected"); // "path=content" or "!path"
        QTest::addColumn<QString>("reason");       // empty: success, package gone
        QTest::addColumn<QByteArray>("started");   // what the host notes; empty: not started

        const QByteArray newHost = ProgramFolder::standInHost("new");
        const QByteArray good = sign(ZipBuilder()
                                         .file("Ferrovane", newHost, ZipBuilder::Deflate, 0755)
                                         .file("plugins/Tagwright.so", "library")
                                         .build(),
                                     m_secret);
        const QStringList applied{"Ferrovane=" + QString::fromUtf8(newHost),
                                  "plugins/Tagwright.so=library"};
        const QStringList untouched{"Ferrovane=" +
                                        QString::fromUtf8(ProgramFolder::standInHost("old")),
                                    "!plugins/Tagwright.so"};

        QTest::newRow("no package, no argument")
            << QStringList{} << QByteArray() << "" << untouched << "" << QByteArray("old 0\n");
        QTest::newRow("A applies, host not started")
            << QStringList{"A"} << good << "" << applied << "" << QByteArray();
        QTest::newRow("b is not B")
            << QStringList{"b"} << good << "" << applied << "" << QByteArray();
        QTest::newRow("B applies and starts the new host")
            << QStringList{"B", "ignored"} << good << "" << applied << "" << QByteArray("new 0\n");
        QTest::newRow("second entry cannot be written")
            << QStringList{"B"}
            << sign(ZipBuilder()
                        .file("Ferrovane", newHost, ZipBuilder::Deflate, 0755)
                        .file("blocked", "B")
                        .file("c.txt", "C")
                        .build(),
                    m_secret)
            << "blockedDir" << QStringList{untouched.first(), "!c.txt"}
            << "无法写入文件 %1blocked：已有同名文件夹" << QByteArray("old 0\n");
        QTest::newRow("not a zip") << QStringList{"A"} << QByteArray("<html>502</html>") << ""
                                   << untouched << "更新包不是 zip 文件" << QByteArray();
        QByteArray tampered = good;
        tampered[40] = static_cast<char>(tampered[40] ^ 0x20);
        QTest::newRow("tampered") << QStringList{"A"} << tampered << "" << untouched
                                  << "更新包签名校验失败：内容已被改动，或不是本发布者签名"
                                  << QByteArray();
        QTest::newRow("unsigned") << QStringList{"A"}
                                  << ZipBuilder().file("Ferrovane", newHost).build() << ""
                                  << untouched << "更新包没有发布者签名" << QByteArray();
        QTest::newRow("wrong key")
            << QStringList{"B"}
            << sign(ZipBuilder().file("Ferrovane", newHost).build(), m_otherSecret) << ""
            << untouched << "更新包签名校验失败：内容已被改动，或不是本发布者签名"
            << QByteArray("old 0\n");
        QTest::newRow("no publisher key") << QStringList{"A"} << good << "noKey" << untouched
                                          << "缺少发布者公钥文件 publisher.pub" << QByteArray();
        QTest::newRow("climbing entry")
            << QStringList{"A"}
            << sign(ZipBuilder()
                        .file("Ferrovane", newHost)
                        .file("../../novalit-escape.txt", "E")
                        .build(),
                    m_secret)
            << "" << untouched << "更新包条目 ../../novalit-escape.txt 指向程序目录之外，已拒绝"
            << QByteArray();
        QTest::newRow("absolute entry")
            << QStringList{"A"}
            << sign(ZipBuilder()
                        .file("Ferrovane", newHost)
                        .file("/tmp/novalit-abs.txt", "E")
                        .build(),
                    m_secret)
            << "" << untouched << "更新包条目 /tmp/novalit-abs.txt 是绝对路径，已拒绝"
            << QByteArray();
    }

    void run()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, package);
        QFETCH(QString, fixture);
        QFETCH(QStringList, expected);
        QFETCH(QString, reason);
        QFETCH(QByteArray, started);

        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("app/"));
        QVERIFY(ProgramFolder::create(folder,
                                      fixture == QLatin1String("noKey") ? QByteArray() : m_public));
        QVERIFY(ProgramFolder::addUpdater(folder, "old"));
        if (fixture == QLatin1String("blockedDir"))
            QVERIFY(QDir().mkpath(folder + "blocked"));
        const QString packagePath = folder + "update/printupdate.zip";
        if (!package.isEmpty())
            QVERIFY(TestFiles::write(packagePath, package));
        QVERIFY(TestFiles::write(folder + "update/localVersion.ini",
                                 "[UPTFILE]\r\nVersion=1.0.0.2\r\n"));

        const int runs = reason.isEmpty() ? 1 : 2; // a failed package fails the same way again
        for (int i = 0; i < runs; ++i)
            QCOMPARE(runNovalit(folder, arguments), 0);

        for (const QString& item : expected) {
            if (item.startsWith(QLatin1Char('!'))) {
                QVERIFY2(!QFileInfo::exists(folder + item.mid(1)), qPrintable(item));
            } else {
                const qsizetype eq = item.indexOf(QLatin1Char('='));
                QCOMPARE(TestFiles::read(folder + item.left(eq)), item.mid(eq + 1).toUtf8());
            }
        }
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("../novalit-escape.txt"))));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/novalit-abs.txt")));
        QCOMPARE(TestFiles::read(packagePath), reason.isEmpty() ? QByteArray() : package);
        QCOMPARE(TestFiles::read(folder + "update/localVersion.ini"),
                 QByteArray("[UPTFILE]\r\nVersion=1.0.0.2\r\n"));
        QCOMPARE(TestFiles::read(folder + "msgbox.txt"), QByteArray()); // the updater asks nobody

        ErrorLogRecords::List expectedLog;
        if (!reason.isEmpty()) {
            const QString why = reason.contains(QLatin1String("%1")) ? reason.arg(folder) : reason;
            const QString logged =
                ErrorLogRecords::read(folder + "FerrovaneError.Log").value(0).second;
            // The system's own words for a failed write follow the fixed part.
            const QString full =
                logged.startsWith(QStringLiteral("错误内容:") + why) ? logged.mid(5) : why;
            for (int i = 0; i < runs; ++i) {
                expectedLog.append(
                    {QStringLiteral("DoExtracZip:"), QStringLiteral("错误内容:") + full});
                expectedLog.append({QString(), QStringLiteral("错误内容:DoExtracZip:   ") + full});
            }
        }
        QCOMPARE(ErrorLogRecords::read(folder + "FerrovaneError.Log"), expectedLog);

        QByteArray expectedStarts;
        for (int i = 0; i < runs; ++i)
            expectedStarts += started;
        QCOMPARE(hostStarts(folder, !started.isEmpty()), expectedStarts);
    }
};

QTEST_GUILESS_MAIN(TestNovalit)
#include "tst_novalit.moc"
