#include "common/AppFolders.h"
#include "common/TUSystem.h"
#include "common/ui/TUAppUi.h"
#include "host/update/TUpdateService.h"
#include "host/update/TVersionText.h"
#include "host/update/TFrmWaiting.h"
#include "tests/host_update/UpdateServer.h"
#include "tests/support/ErrorLogRecords.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// What the test server hands out as the update package.
const QByteArray PackageBytes("PK\x03\x04 package bytes");

const QString NoAddress =
    QStringLiteral("检查更新完成，没有可以更新的服务器地址，继续使用当前版本即可。");
const QString UpToDate = QStringLiteral("当前程序已经是最新。");
const QString Restart = QStringLiteral("检查更新完成，是否立即重启扩展坞？");
const QString CheckText = QStringLiteral("正在检查更新文件，请稍后... ...");

QByteArray list(const QByteArray& version)
{
    return "[Info]\r\nName=Ferrovane\r\n[UPTFILE]\r\nVersion=" + version + "\r\n";
}

struct Box
{
    QString text;
    quint16 flags = 0;
    QString waitingText; // the waiting dialog's text while the box was up; "-" without one
};

} // namespace

class TestUpdateService : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_updates;
    QList<Box> m_boxes;
    bool m_answerYes = true;

    void setWebUrl(const QString& url)
    {
        TestFiles::write(m_folder + "Ferrovane.ini",
                         "[LocalServer]\r\nPrintPort=19091\r\n[Update]\r\nWebUrl=" + url.toUtf8() +
                             "\r\n");
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const Box& b : m_boxes)
            out.append(b.text);
        return out;
    }

private slots:
    void initTestCase()
    {
        m_folder = m_dir.path() + '/';
        m_updates = m_folder + "update/";
        TUSystem::OverrideAppPathForTesting(m_dir.path());
    }
    void cleanupTestCase() { TUSystem::OverrideAppPathForTesting(QString()); }

    void init()
    {
        QDir(m_updates).removeRecursively();
        QFile::remove(m_folder + "update");
        QFile::remove(m_folder + "FerrovaneError.Log");
        QFile::remove(m_folder + "Ferrovane.ini");
        m_boxes.clear();
        m_answerYes = true;
        TUAppUi::SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            m_boxes.append(
                {r.text, r.flags,
                 FrmWaiting && FrmWaiting->isVisible() ? FrmWaiting->text() : QStringLiteral("-")});
            if ((r.flags & 0x0F) == MsgFlags::MB_YESNO)
                return m_answerYes ? MsgResult::IDYES : MsgResult::IDNO;
            return r.defaultButton;
        });
    }
    void cleanup()
    {
        TUAppUi::SetMessageBoxAnswerer(nullptr);
        FreeWaitingForm();
    }

    void versions_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("newer");
        QTest::newRow("nothing recorded") << "1.0.0.1"
                                          << "" << true;
        QTest::newRow("equal") << "1.0.0.9"
                               << "1.0.0.9" << false;
        QTest::newRow("text order, 10 after 9") << "1.0.10"
                                                << "1.0.9" << false;
        QTest::newRow("text order, 9 after 10") << "1.0.9"
                                                << "1.0.10" << true;
        QTest::newRow("longer wins over prefix") << "1.0.0.1"
                                                 << "1.0.0" << true;
        QTest::newRow("older") << "1.0.0.1"
                               << "1.0.0.2" << false;
        QTest::newRow("0.0 never") << "0.0"
                                   << "" << false;
        QTest::newRow("empty never") << ""
                                     << "" << false;
        QTest::newRow("below 0.0") << "0.0"
                                   << "0" << false;
        QTest::newRow("just above 0.0") << "0.0.1"
                                        << "" << true;
        QTest::newRow("letters are code units") << "1.0a"
                                                << "1.0Z" << true;
        // Code units, not code points: a surrogate (U+D83D) sorts below U+FFFD.
        QTest::newRow("code units")
            << QStringLiteral("1.\U0001F600") << QStringLiteral("1.\uFFFD") << false;
    }

    void versions()
    {
        QFETCH(QString, offered);
        QFETCH(QString, recorded);
        QFETCH(bool, newer);
        QCOMPARE(TVersionText::IsNewer(offered, recorded), newer);
    }

    void check_data()
    {
        QTest::addColumn<QString>("webUrl");            // "<base>" stands for the server
        QTest::addColumn<QByteArray>("recordedBefore"); // localVersion.ini, empty: none
        QTest::addColumn<QByteArray>("listBody");       // empty: not published (404 page)
        QTest::addColumn<int>("zipStatus");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("recordedAfter"); // localVersion.ini; "<none>"
        QTest::addColumn<QByteArray>("zipAfter");      // printupdate.zip; empty: none
        QTest::addColumn<bool>("exitB");

        const QByteArray zip = PackageBytes;
        QTest::newRow("empty address")
            << "" << QByteArray() << list("1.0.0.1") << 200 << true << QStringList{NoAddress}
            << QByteArray("<none>") << QByteArray() << false;
        QTest::newRow("first check, restart")
            << "<base>upd/" << QByteArray() << list("1.0.0.1") << 200 << true
            << QStringList{Restart} << list("1.0.0.1") << zip << true;
        QTest::newRow("first check, restart later")
            << "<base>upd/" << QByteArray() << list("1.0.0.1") << 200 << false
            << QStringList{Restart} << list("1.0.0.1") << zip << false;
        QTest::newRow("equal versions")
            << "<base>upd/" << QByteArray("[UPTFILE]\nVersion=1.0.0.9\n") << list("1.0.0.9") << 200
            << true << QStringList{UpToDate} << list("1.0.0.9") << QByteArray() << false;
        QTest::newRow("1.0.10 after 1.0.9")
            << "<base>upd/" << list("1.0.9") << list("1.0.10") << 200 << true
            << QStringList{UpToDate} << list("1.0.10") << QByteArray() << false;
        QTest::newRow("list 0.0") << "<base>upd/" << QByteArray() << list("0.0") << 200 << true
                                  << QStringList{UpToDate} << list("0.0") << QByteArray() << false;
        QTest::newRow("list without the key")
            << "<base>upd/" << QByteArray() << QByteArray("[UPTFILE]\r\nName=x\r\n") << 200 << true
            << QStringList{UpToDate} << QByteArray("[UPTFILE]\r\nName=x\r\n") << QByteArray()
            << false;
        QTest::newRow("list missing on the server")
            << "<base>upd/" << list("1.0.0.1") << QByteArray() << 200 << true
            << QStringList{UpToDate} << UpdateServer::NotFoundPage << QByteArray() << false;
        QTest::newRow("package answered with an error page")
            << "<base>upd/" << list("1.0.0.1") << list("1.0.0.2") << 500 << false
            << QStringList{Restart} << list("1.0.0.2") << QByteArray("<html>500</html>") << false;
        // The file name follows the last segment: "updupdate.ini" is not published.
        QTest::newRow("address without final slash")
            << "<base>upd" << QByteArray() << list("1.0.0.1") << 200 << true
            << QStringList{UpToDate} << UpdateServer::NotFoundPage << QByteArray() << false;
    }

    void check()
    {
        QFETCH(QString, webUrl);
        QFETCH(QByteArray, recordedBefore);
        QFETCH(QByteArray, listBody);
        QFETCH(int, zipStatus);
        QFETCH(bool, answerYes);
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, recordedAfter);
        QFETCH(QByteArray, zipAfter);
        QFETCH(bool, exitB);

        UpdateServer server;
        QVERIFY(server.port() > 0);
        if (!listBody.isEmpty())
            server.publish("/upd/update.ini", {200, listBody, {}, {}, {}});
        server.publish("/upd/printupdate.zip",
                       {zipStatus,
                        zipStatus == 200 ? PackageBytes : QByteArray("<html>500</html>"),
                        {},
                        {},
                        {}});
        setWebUrl(webUrl.replace(QLatin1String("<base>"), server.base()));
        if (!recordedBefore.isEmpty()) {
            QVERIFY(QDir().mkpath(m_updates));
            QVERIFY(TestFiles::write(m_updates + "localVersion.ini", recordedBefore));
        }
        m_answerYes = answerYes;

        TUpdateService service(nullptr);
        QSignalSpy exits(&service, &TUpdateService::exitRequested);
        service.CheckUpdate();

        QCOMPARE(boxTexts(), messages);
        QCOMPARE(m_boxes.first().waitingText, CheckText); // shown above the dialog
        QCOMPARE(m_boxes.first().flags,
                 messages.first() == Restart ? quint16(0x24) : quint16(0x40));
        QVERIFY(!FrmWaiting);
        QCOMPARE(exits.size(), exitB ? 1 : 0);
        if (exitB)
            QCOMPARE(exits.first().first().toString(), QStringLiteral("B"));
        QCOMPARE(QFile::exists(m_updates + "localVersion.ini"), recordedAfter != "<none>");
        if (recordedAfter != "<none>")
            QCOMPARE(TestFiles::read(m_updates + "localVersion.ini"), recordedAfter);
        QVERIFY(!QFile::exists(m_updates + "tempUpt.ini"));
        QCOMPARE(TestFiles::read(m_updates + "printupdate.zip"), zipAfter);
        QVERIFY(!QFile::exists(m_folder + "FerrovaneError.Log"));
        if (webUrl.isEmpty()) {
            QVERIFY(server.requests().isEmpty());
            QVERIFY(!QFile::exists(m_updates)); // nothing is created
        }
    }

    // Installed by the package manager: a newer version is announced, nothing is fetched or
    // applied, and the updater is never started.
    void packageInstallOnlyTells()
    {
        QTemporaryDir home;
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        const AppFolders folders = AppFolders::decide(m_dir.path(), false, env);
        QVERIFY(folders.prepare());
        AppFolders::overrideForTesting(folders);
        const QString updates = folders.stateFolder() + "update/";

        UpdateServer server;
        server.publish("/upd/update.ini", {200, list("2.0.0.1"), {}, {}, {}});
        server.publish("/upd/printupdate.zip", {200, QByteArray("PK\x03\x04", 4), {}, {}, {}});
        TestFiles::write(folders.configFolder() + "Ferrovane.ini",
                         "[Update]\r\nWebUrl=" + server.base().toUtf8() + "upd/\r\n");

        TUpdateService service(nullptr);
        QSignalSpy exits(&service, &TUpdateService::exitRequested);
        service.CheckUpdate();
        QCOMPARE(boxTexts().size(), 1);
        QVERIFY2(boxTexts().first().contains(QStringLiteral("2.0.0.1")) &&
                     boxTexts().first().contains(QStringLiteral("软件包管理器")),
                 qPrintable(boxTexts().first()));
        QCOMPARE(exits.size(), 0);
        QVERIFY(!QFile::exists(updates + "printupdate.zip"));
        QVERIFY(!QFile::exists(updates + "localVersion.ini")); // asked again next time
        QVERIFY(!QFile::exists(m_updates));                    // nothing beside the programs

        QVERIFY(TestFiles::write(updates + "printupdate.zip", "PK"));
        QVERIFY(!service.StartUpdater(QStringLiteral("B")));
        AppFolders::resetForTesting();
    }

    // Transport failures: the message names the address and curl's reason, one log record
    // each, and the files stay as they were.
    void downloadFailures()
    {
        UpdateServer server;
        // Bound, never listening, so it stays refused.
        LoopbackSocket dead(LoopbackSocket::Refusing);
        QVERIFY(dead.port() > 0);
        const QString deadBase = QStringLiteral("http://127.0.0.1:%1/upd/").arg(dead.port());

        // The list cannot be fetched.
        setWebUrl(deadBase);
        QVERIFY(QDir().mkpath(m_updates));
        QVERIFY(TestFiles::write(m_updates + "localVersion.ini", list("1.0.0.1")));
        TUpdateService service(nullptr);
        service.CheckUpdate();
        QCOMPARE(m_boxes.size(), 1);
        const QString listAddress = deadBase + "update.ini";
        const QString prefix =
            QStringLiteral("检查更新完成，无可用更新。\r\n[CheckIni] 未获取到可用的更新列表：") +
            listAddress + "   ";
        QVERIFY2(m_boxes[0].text.startsWith(prefix), qPrintable(m_boxes[0].text));
        const QString reason = m_boxes[0].text.mid(prefix.size());
        QVERIFY2(reason.contains(QLatin1String("onnect")), qPrintable(reason));
        QCOMPARE(ErrorLogRecords::read(m_folder + "FerrovaneError.Log"),
                 (ErrorLogRecords::List{{"DownLoadUptIni:" + listAddress, "错误内容:" + reason}}));
        QCOMPARE(TestFiles::read(m_updates + "localVersion.ini"), list("1.0.0.1"));

        // The list is newer, the package cannot be fetched (its address leads to the dead port).
        QFile::remove(m_folder + "FerrovaneError.Log");
        m_boxes.clear();
        server.publish("/upd/update.ini", {200, list("1.0.0.2"), {}, {}, {}});
        server.publish("/upd/printupdate.zip", {200, {}, (deadBase + "p.zip").toUtf8(), {}, {}});
        setWebUrl(server.base() + "upd/");
        service.CheckUpdate();
        QCOMPARE(m_boxes.size(), 1);
        const QString zipAddress = server.base() + "upd/printupdate.zip";
        const QString zipPrefix =
            QStringLiteral("下载更新文件失败；\r\n[CheckZip] 未获取到可用的更新包：") + zipAddress +
            "   ";
        QVERIFY2(m_boxes[0].text.startsWith(zipPrefix), qPrintable(m_boxes[0].text));
        const QString zipReason = m_boxes[0].text.mid(zipPrefix.size());
        QVERIFY2(zipReason.contains(QLatin1String("onnect")), qPrintable(zipReason));
        QCOMPARE(ErrorLogRecords::read(m_folder + "FerrovaneError.Log"),
                 (ErrorLogRecords::List{
                     {"[DownLoadUptZip] 未获取到有效的更新包printupdate.zip，信息" + zipAddress,
                      zipReason}}));
        QCOMPARE(TestFiles::read(m_updates + "tempUpt.ini"), list("1.0.0.2"));
        QCOMPARE(TestFiles::read(m_updates + "localVersion.ini"), list("1.0.0.1"));
        QVERIFY(!QFile::exists(m_updates + "printupdate.zip"));
    }

    // Hostile servers: a list that trickles past its deadline, packages over the cap (the
    // length announced, or streamed without one). Each download fails with its reason and a log
    // record, and leaves no file behind.
    void downloadLimits_data()
    {
        QTest::addColumn<bool>("package");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("list trickles") << false << "/trickle"
                                       << "time limit";
        QTest::newRow("package announced over the cap") << true << "/announced"
                                                        << "larger than the limit";
        QTest::newRow("package streamed over the cap") << true << "/streamed"
                                                       << "larger than the limit";
    }

    void downloadLimits()
    {
        QFETCH(bool, package);
        QFETCH(QString, path);
        QFETCH(QString, reasonPart);
        LoopbackHttpServer hostile;
        hostile.serveTrickle("/trickle", std::chrono::milliseconds(500));
        hostile.serveStream("/announced", TUpdateHttpClient::MaxPackageBytes + 1, true);
        // Streamed against a lowered cap, so the test writes a few megabytes, not 512.
        hostile.serveStream("/streamed", 4 * 1024 * 1024, false);
        QVERIFY(hostile.start());
        QVERIFY(QDir().mkpath(m_updates));

        TUpdateService service(nullptr);
        HttpLimits listLimits = TUpdateHttpClient::DefaultLimits(TUpdateHttpClient::Download::List);
        listLimits.deadline = std::chrono::milliseconds(2000);
        service.Http().SetLimits(TUpdateHttpClient::Download::List, listLimits);
        if (QTest::currentDataTag() == QLatin1String("package streamed over the cap")) {
            HttpLimits packageLimits =
                TUpdateHttpClient::DefaultLimits(TUpdateHttpClient::Download::Package);
            packageLimits.maxBodyBytes = 1024 * 1024;
            service.Http().SetLimits(TUpdateHttpClient::Download::Package, packageLimits);
        }

        const QString address = hostile.url(path);
        const QString target = m_updates + (package ? "printupdate.zip" : "tempUpt.ini");
        QString error;
        QElapsedTimer timer;
        timer.start();
        const bool ok = package ? service.DownLoadUptZip(address, target, &error)
                                : service.DownLoadUptIni(address, target, &error);
        QVERIFY(!ok);
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(error.startsWith(address + "   ") && error.contains(reasonPart),
                 qPrintable(error));
        QVERIFY(hostile.bytesSent() < 32 * 1024 * 1024);
        QVERIFY(!QFile::exists(target));
        QVERIFY(QDir(m_updates).isEmpty());
        const ErrorLogRecords::List records =
            ErrorLogRecords::read(m_folder + "FerrovaneError.Log");
        QCOMPARE(records.size(), 1);
        QVERIFY2(records[0].second.contains(reasonPart), qPrintable(records[0].second));
    }

    // The package request follows a redirect and carries the cookie the list request set.
    void redirectsAndCookies()
    {
        UpdateServer server;
        server.publish("/upd/update.ini", {200, list("2.0"), {}, "session=abc; Path=/", {}});
        server.publish("/upd/printupdate.zip", {200, {}, "/files/pkg.zip", {}, {}});
        server.publish("/files/pkg.zip", {200, "the package", {}, {}, "session=abc"});
        setWebUrl(server.base() + "upd/");
        TUpdateService service(nullptr);
        service.CheckUpdate();
        QCOMPARE(boxTexts(), QStringList{Restart});
        QCOMPARE(TestFiles::read(m_updates + "printupdate.zip"), QByteArray("the package"));
        QCOMPARE(server.requests(),
                 (QStringList{"/upd/update.ini", "/upd/printupdate.zip", "/files/pkg.zip"}));
    }

    // Answering No leaves the package waiting; the next check finds nothing newer, and the
    // first check after start shows the dialog's design text, later ones the check's text.
    void restartLaterThenCheckAgain()
    {
        UpdateServer server;
        server.publish("/upd/update.ini", {200, list("1.0.0.3"), {}, {}, {}});
        server.publish("/upd/printupdate.zip", {200, "pkg", {}, {}, {}});
        setWebUrl(server.base() + "upd/");
        CreateWaitingForm(); // as the host does at start
        QCOMPARE(FrmWaiting->text(), TFrmWaiting::DesignText);
        QVERIFY(!FrmWaiting->isVisible());

        m_answerYes = false;
        TUpdateService service(nullptr);
        QSignalSpy exits(&service, &TUpdateService::exitRequested);
        service.CheckUpdate();
        service.CheckUpdate();
        QCOMPARE(boxTexts(), (QStringList{Restart, UpToDate}));
        QCOMPARE(m_boxes[0].waitingText, TFrmWaiting::DesignText);
        QCOMPARE(m_boxes[1].waitingText, CheckText);
        QCOMPARE(exits.size(), 0);
        QCOMPARE(TestFiles::read(m_updates + "printupdate.zip"), QByteArray("pkg"));
        QCOMPARE(TestFiles::read(m_updates + "localVersion.ini"), list("1.0.0.3"));
        QCOMPARE(server.requests(),
                 (QStringList{"/upd/update.ini", "/upd/printupdate.zip", "/upd/update.ini"}));
    }

    // A file where the update folder belongs ends the check with the failure's message;
    // in the package step the same failure becomes the package message.
    void updateFolderCannotBeMade()
    {
        UpdateServer server;
        setWebUrl(server.base() + "upd/");
        QVERIFY(TestFiles::write(m_folder + "update", "a file"));
        TUpdateService service(nullptr);
        service.CheckUpdate();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].flags, quint16(MsgFlags::MB_ICONHAND));
        QVERIFY2(m_boxes[0].text.startsWith("无法创建文件夹 " + m_folder + "update："),
                 qPrintable(m_boxes[0].text));
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!FrmWaiting);

        QString error;
        QVERIFY(!service.CheckZip(server.base() + "upd/", &error));
        QVERIFY2(error.startsWith("[CheckZip] 未获取到可用的更新包：无法创建文件夹 "),
                 qPrintable(error));
        QVERIFY(!QFile::exists(m_folder + "FerrovaneError.Log"));
    }

    void waitingForm()
    {
        CreateWaitingForm(QStringLiteral("第一"));
        QPointer<TFrmWaiting> first = FrmWaiting;
        QVERIFY(first);
        CreateWaitingForm(QStringLiteral("第二")); // one exists: the text stays
        QCOMPARE(FrmWaiting.data(), first.data());
        QCOMPARE(FrmWaiting->text(), QStringLiteral("第一"));
        QCOMPARE(FrmWaiting->size(), QSize(321, 95));
        QVERIFY(FrmWaiting->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(FrmWaiting->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!FrmWaiting->isModal());
        QVERIFY(!FrmWaiting->isVisible());

        ShowWaitingForm();
        QVERIFY(FrmWaiting->isVisible());
        QApplication::setActiveWindow(FrmWaiting);
        QTRY_VERIFY(FrmWaiting->animationRunning());
        QTRY_COMPARE_WITH_TIMEOUT(FrmWaiting->animationFrame(), 22, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(FrmWaiting->animationFrame(), 0, 1000); // starts over
        QApplication::setActiveWindow(nullptr);
        QTRY_VERIFY(!FrmWaiting->animationRunning());

        FreeWaitingForm();
        QVERIFY(!FrmWaiting);
        QTRY_VERIFY(!first); // closing destroyed it
        FreeWaitingForm();   // none left: nothing happens

        CreateWaitingForm(QStringLiteral("第二"));
        QCOMPARE(FrmWaiting->text(), QStringLiteral("第二"));
        QPointer<TFrmWaiting> second = FrmWaiting;
        second->close(); // the dialog's own close destroys it too
        QTRY_VERIFY(!second);
        QVERIFY(!FrmWaiting);
    }

    void startUpdater_data()
    {
        QTest::addColumn<bool>("packageWaits");
        QTest::addColumn<QString>("argument");
        QTest::newRow("exit from the tray") << true << "A";
        QTest::newRow("restart") << true << "B";
        QTest::newRow("no package") << false << "A";
    }

    void startUpdater()
    {
        QFETCH(bool, packageWaits);
        QFETCH(QString, argument);
        const QString note = m_folder + "novalit-started.txt";
        QFile::remove(note);
        QVERIFY(TestFiles::write(
            m_folder + "Novalit",
            "#!/bin/sh\necho \"$# $1 $(pwd)\" > \"$(dirname \"$0\")/novalit-started.txt\"\n"));
        QVERIFY(QFile::setPermissions(m_folder + "Novalit", QFileDevice::ReadOwner |
                                                                QFileDevice::WriteOwner |
                                                                QFileDevice::ExeOwner));
        QVERIFY(QDir().mkpath(m_updates));
        if (packageWaits)
            QVERIFY(TestFiles::write(m_updates + "printupdate.zip", "pkg"));

        QCOMPARE(TUpdateService::StartUpdater(argument), packageWaits);
        if (packageWaits) {
            QTRY_VERIFY_WITH_TIMEOUT(TestFiles::read(note).endsWith('\n'), 10000);
            QCOMPARE(QString::fromUtf8(TestFiles::read(note)).trimmed(),
                     QStringLiteral("1 %1 %2").arg(argument, QDir::currentPath()));
        } else {
            QTest::qWait(500);
            QVERIFY(!QFile::exists(note));
        }
        QCOMPARE(TestFiles::read(m_updates + "printupdate.zip"),
                 packageWaits ? QByteArray("pkg") : QByteArray());
    }
};

QTEST_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
