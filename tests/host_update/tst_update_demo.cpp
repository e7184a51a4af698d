// The whole road of an update against the demo business server: the check downloads the
// list and the signed package, the restart hands over to the real Novalit, which applies the
// package and starts the (stand-in) host again.
#include "common/TUSystem.h"
#include "common/ui/TUAppUi.h"
#include "host/update/TUpdateService.h"
#include "tests/support/DemoServerProcess.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipBuilder.h"
#include "updater/TPackageSignature.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestUpdateDemo : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        TUAppUi::SetMessageBoxAnswerer(nullptr);
        TUSystem::OverrideAppPathForTesting(QString());
    }

    void checkRestartApply()
    {
        QTemporaryDir root;
        const QString app = root.filePath("app/");
        const QString published = root.filePath("published/");
        QByteArray publicKey;
        QByteArray secretKey;
        QVERIFY(TPackageSignature::GenerateKeyPair(&publicKey, &secretKey, nullptr));
        QVERIFY(ProgramFolder::create(app, publicKey));
        QVERIFY(ProgramFolder::addUpdater(app, "old"));

        const QByteArray list = "[UPTFILE]\r\nVersion=1.0.0.5\r\n";
        QByteArray package;
        QVERIFY(TPackageSignature::Sign(
            ZipBuilder()
                .file("Ferrovane", ProgramFolder::standInHost("new"), ZipBuilder::Deflate, 0755)
                .file("plugins/readme.txt", "1.0.0.5")
                .build(),
            secretKey, QStringLiteral("1.0.0.5"), &package, nullptr));
        QVERIFY(TestFiles::write(published + "update.ini", list));
        QVERIFY(TestFiles::write(published + "printupdate.zip", package));

        DemoServerProcess server(QStringLiteral(DEMOSERVER_PATH),
                                 {"--updates", published, "--token", "demo-token"});
        QVERIFY(server.port() != 0);
        const QString webUrl = server.base() + QStringLiteral("/update/");
        QVERIFY(TestFiles::write(app + "Ferrovane.ini",
                                 "[Update]\r\nWebUrl=" + webUrl.toUtf8() + "\r\n"));

        TUSystem::OverrideAppPathForTesting(app);
        MessageBoxRecorder boxes;
        boxes.setAnswer(MsgResult::IDYES);
        TUpdateService service(nullptr);
        bool handedOver = false;
        connect(&service, &TUpdateService::exitRequested, this, [&](const QString& argument) {
            handedOver = TUpdateService::StartUpdater(argument);
        });
        service.CheckUpdate();
        QCOMPARE(boxes.texts(), QStringList{"检查更新完成，是否立即重启扩展坞？"});
        QVERIFY(handedOver);

        // Novalit waits about three seconds before it unpacks and three after, then starts the
        // new host without arguments.
        QTRY_COMPARE_WITH_TIMEOUT(TestFiles::read(app + "host-started.txt"), QByteArray("new 0\n"),
                                  20000);
        QCOMPARE(TestFiles::read(app + "plugins/readme.txt"), QByteArray("1.0.0.5"));
        QVERIFY(!QFile::exists(app + "update/printupdate.zip"));
        QCOMPARE(TestFiles::read(app + "update/localVersion.ini"), list);
        QVERIFY(!QFile::exists(app + "FerrovaneError.Log"));

        service.CheckUpdate();
        QCOMPARE(boxes.texts().last(), QStringLiteral("当前程序已经是最新。"));

        server.process().terminate();
        QVERIFY(server.process().waitForFinished(10000));
    }
};

QTEST_MAIN(TestUpdateDemo)
#include "tst_update_demo.moc"
