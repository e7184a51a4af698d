// The updater's window, driven in-process without a person.
#include "common/TUSystem.h"
#include "tests/support/TestFiles.h"
#include "updater/TPackageSignature.h"
#include "updater/TfrmUpdate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

} // namespace

class TestUpdaterWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TUSystem::OverrideAppPathForTesting(QString()); }

    void layout()
    {
        TfrmUpdate form(QStringLiteral("A"));
        QCOMPARE(form.windowTitle(), QStringLiteral("扩展坞自动更新"));
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form.size(), QSize(333, 150));
        const auto labels = form.findChildren<QLabel*>();
        const auto banner = std::find_if(labels.begin(), labels.end(),
                                         [](QLabel* l) { return !l->pixmap().isNull(); });
        QVERIFY(banner != labels.end());
        QVERIFY((*banner)->hasScaledContents());
        const auto* progress = form.findChild<QProgressBar*>();
        QVERIFY(progress);
        QCOMPARE(progress->minimum(), 0);
        QCOMPARE(progress->maximum(), 100);
        QCOMPARE(form.progress(), 0);
        QCOMPARE(form.sectionText(), QStringLiteral("系统更新"));
        QCOMPARE(form.statusText(), QStringLiteral("正在检查更新文件..."));

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE((*banner)->geometry(), QRect(0, 0, 333, 91));
        QCOMPARE(progress->geometry(), QRect(0, 91, 333, 35));
        QCOMPARE(form.findChild<QStatusBar*>()->geometry(), QRect(0, 131, 333, 19));
        QCOMPARE(form.findChildren<QLabel*>().at(1)->width(), 100);
        form.hide(); // before the run starts: the test folder is not set up
    }

    void run_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("package"); // empty: none
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("hostStarted");
        const QString failed = QStringLiteral("解压缩更新文件失败，当前版本可继续使用。原因"
                                              "DoExtracZip:   更新包不是 zip 文件");
        QTest::newRow("no package, start at logon")
            << "" << QByteArray() << "更新成功。" << 100 << true;
        QTest::newRow("broken package, B") << "B" << QByteArray("<html>") << failed << 10 << true;
        QTest::newRow("broken package, b") << "b" << QByteArray("<html>") << failed << 10 << false;
    }

    void run()
    {
        QFETCH(QString, argument);
        QFETCH(QByteArray, package);
        QFETCH(QString, status);
        QFETCH(int, progress);
        QFETCH(bool, hostStarted);

        QTemporaryDir dir;
        TUSystem::OverrideAppPathForTesting(dir.path());
        QVERIFY(TestFiles::write(dir.filePath("Ferrovane"),
                                 "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n"));
        QVERIFY(QFile::setPermissions(dir.filePath("Ferrovane"), QFileDevice::ReadOwner |
                                                                     QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner));
        if (!package.isEmpty())
            QVERIFY(TestFiles::write(dir.filePath("update/printupdate.zip"), package));
        QByteArray publicKey;
        QByteArray secretKey;
        QVERIFY(TPackageSignature::GenerateKeyPair(&publicKey, &secretKey, nullptr));
        QVERIFY(TestFiles::write(dir.filePath("publisher.pub"),
                                 TPackageSignature::FormatKeyFile(publicKey, {})));

        TfrmUpdate form(argument);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 15000);
        QCOMPARE(form.statusText(), status);
        QCOMPARE(form.progress(), progress);
        if (hostStarted) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("started")), 10000);
        } else {
            QTest::qWait(500);
            QVERIFY(!QFile::exists(dir.filePath("started")));
        }
    }
};

QTEST_MAIN(TestUpdaterWindow)
#include "tst_updaterwindow.moc"
