// The gateway in-process: form decoding, text files, and stopping the server while workers
// wait for the GUI thread (which is the thread that stops it).
#include "common/TUSystem.h"
#include "framework/TPluginManager.h"
#include "host/TQvrExtension.h"
#include "host/gateway/TFormText.h"
#include "host/gateway/THttpGateway.h"
#include "host/gateway/TMyThread.h"
#include "host/gateway/TTextFiles.h"
#include "tests/support/HttpProbe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <future>

namespace {

template <class T> bool ready(std::future<T>& future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Sleeps without handling events, so nothing queued to this thread runs meanwhile.
template <class Predicate> bool waitBlocked(Predicate done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

class TestGateway : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TMyThread* m_carrier = nullptr;
    std::unique_ptr<THttpGateway> m_gateway;
    int m_port = 0;

    std::future<HttpAnswer> postAsync(const QByteArray& params)
    {
        const QByteArray request = HttpProbe::Request(
            "POST", "/print", "data=" + QUrl::toPercentEncoding(QString::fromUtf8(params)));
        const int port = m_port;
        return std::async(std::launch::async,
                          [port, request] { return HttpProbe::Send(port, request); });
    }

    QString demoFile() const { return m_dir.filePath(QStringLiteral("Demo.txt")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::copy(QStringLiteral(FERROVANE_TEST_PLUGIN_DIR "/Slatejet.so"),
                            m_dir.filePath(QStringLiteral("Slatejet.so"))));
        QFile ini(m_dir.filePath(QStringLiteral("Ferrovane.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The dump tells whether a call reached the plug-in side.
        ini.write("[Setting]\r\nPrintDemoTxt=1\r\n");
        ini.close();
        TUSystem::OverrideAppPathForTesting(m_dir.path());
        m_carrier = new TMyThread(&TQvrExtension::DoPlugin, this);
        m_gateway = std::make_unique<THttpGateway>(*m_carrier);
        m_port = HttpProbe::FreePort();
        QString error;
        QVERIFY2(m_gateway->Start(m_port, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_gateway.reset();
        TUSystem::OverrideAppPathForTesting(QString());
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // null: fails
        QTest::newRow("plain") << QByteArray("data={}") << QStringLiteral("data={}");
        QTest::newRow("plus") << QByteArray("a+b") << QStringLiteral("a b");
        QTest::newRow("escapes either case") << QByteArray("%7b%7D%2B") << QStringLiteral("{}+");
        QTest::newRow("double percent") << QByteArray("%%41") << QStringLiteral("%41");
        QTest::newRow("UTF-8 bytes") << QByteArray("%E4%B8%AD") << QStringLiteral("中");
        QTest::newRow("raw byte above 127 counts as its character")
            << QByteArray("\xE9") << QStringLiteral("\u00E9");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("");
        QTest::newRow("percent at the end") << QByteArray("data=%") << QString();
        QTest::newRow("one digit") << QByteArray("data=%4") << QString();
        QTest::newRow("not hex") << QByteArray("data=%zz") << QString();
        QTest::newRow("second not hex") << QByteArray("%4g") << QString();
    }

    void decode()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QString decoded;
        QString error;
        const bool ok = TFormText::Decode(body, &decoded, &error);
        QCOMPARE(ok, !text.isNull());
        if (ok)
            QCOMPARE(decoded, text);
        else
            QVERIFY(error.contains(QLatin1Char('%')));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lines");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no break at the end") << "a"
                                             << "a\r\n";
        QTest::newRow("LF") << "a\nb\n"
                            << "a\r\nb\r\n";
        QTest::newRow("CR LF and CR") << "a\r\nb\rc"
                                      << "a\r\nb\r\nc\r\n";
        QTest::newRow("empty lines kept") << "\n\n"
                                          << "\r\n\r\n";
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QString, lines);
        QCOMPARE(TTextFiles::ToCrLfLines(text), lines);
    }

    void startPageEncodings()
    {
        const QString path = m_dir.filePath(QStringLiteral("page.html"));
        QCOMPARE(TTextFiles::ReadTextFileUtf8(path), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF<p>\xE4\xB8\xAD</p>");
        file.close();
        QCOMPARE(TTextFiles::ReadTextFileUtf8(path), QStringLiteral("<p>中</p>\r\n"));
        QString text;
        QString error;
        QVERIFY(
            !TTextFiles::ReadPolicyFile(m_dir.filePath(QStringLiteral("none.xml")), &text, &error));
        QVERIFY(error.contains(QStringLiteral("none.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("\xFF\xFE") +
                   QByteArray(reinterpret_cast<const char*>(u"<a>中</a>"), 16));
        file.close();
        QVERIFY(TTextFiles::ReadPolicyFile(path, &text, &error));
        QCOMPARE(text, QStringLiteral("<a>中</a>\r\n"));
    }

    // The start page offers only routes that can answer: their library is beside the program
    // (or loaded), their policy file is in the current folder.
    void startPageNamesTheRoutesThatAnswer_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("checkLibraries");
        QTest::addColumn<bool>("policyFile");
        QTest::addColumn<QByteArray>("served");
        const QByteArray marker = "<meta name=\"ferrovane-routes\" content=\"\">\n<p>x</p>";
        QTest::newRow("library beside the program")
            << marker << true << false
            << QByteArray("<meta name=\"ferrovane-routes\" content=\"/print\">\r\n<p>x</p>\r\n");
        QTest::newRow("with a policy file")
            << marker << true << true
            << QByteArray("<meta name=\"ferrovane-routes\" content=\"/print /crossdomain.xml\">"
                          "\r\n<p>x</p>\r\n");
        QTest::newRow("libraries not checked")
            << marker << false << false
            << QByteArray("<meta name=\"ferrovane-routes\" content=\"/print /lblprint /card\">"
                          "\r\n<p>x</p>\r\n");
        QTest::newRow("page without the element") << QByteArray("<p>content=\"\"</p>") << true
                                                  << false << QByteArray("<p>content=\"\"</p>\r\n");
    }

    void startPageNamesTheRoutesThatAnswer()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, checkLibraries);
        QFETCH(bool, policyFile);
        QFETCH(QByteArray, served);
        QFile file(m_dir.filePath(THttpGateway::StartPageName));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(page);
        file.close();
        QTemporaryDir current;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current.path()));
        if (policyFile) {
            QFile policy(QStringLiteral("crossdomain.xml"));
            QVERIFY(policy.open(QIODevice::WriteOnly));
        }
        THttpGateway gateway(*m_carrier);
        if (checkLibraries)
            gateway.SetLibraryPresent(&TPluginManager::LibraryPresent);
        const THttpGateway::Answer answer = gateway.Handle(QStringLiteral("/index.html"), {}, {});
        QDir::setCurrent(before);
        QFile::remove(file.fileName());
        QCOMPARE(answer.status, 200);
        QCOMPARE(QByteArray::fromStdString(answer.body), served);
    }

    void withoutLocalPaths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString app = TUSystem::GetAppPath(); // ends with "/"
        const QString home = QDir::homePath();
        QTest::newRow("a file in the program folder")
            << QStringLiteral("无法打开文件“%1crossdomain.xml”").arg(app)
            << QStringLiteral("无法打开文件“crossdomain.xml”");
        QTest::newRow("the program folder alone")
            << QStringLiteral("在%1中").arg(app.chopped(1)) << QStringLiteral("在中");
        QTest::newRow("a file at home") << QStringLiteral("读取%1/pic/a.png失败").arg(home)
                                        << QStringLiteral("读取~/pic/a.png失败");
        QTest::newRow("a longer name is another folder")
            << QStringLiteral("%1x/a").arg(app.chopped(1))
            << QStringLiteral("%1x/a").arg(app.chopped(1));
        QTest::newRow("no path") << QStringLiteral("标签打印格式设置完成！")
                                 << QStringLiteral("标签打印格式设置完成！");
    }

    void withoutLocalPaths()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(THttpGateway::WithoutLocalPaths(text), expected);
    }

    // "/lblprint" passes the label plug-in's result on as "message" and "status", in that
    // order; a success keeps the bytes pages have always received.
    void lblprintAnswers_data()
    {
        QTest::addColumn<QString>("answer"); // what the plug-in returns
        QTest::addColumn<QString>("body");
        const QString success = THttpGateway::LblPrintAnswer;
        QTest::newRow("success with the printer's name")
            << R"({"printerName":"PDF","status":200,"message":"标签打印格式设置完成！"})"
            << success;
        QTest::newRow("success in another member order")
            << R"({"message":"标签打印格式设置完成！","status":200})" << success;
        QTest::newRow("cancelled print dialog")
            << R"({"printerName":"","status":200,"message":"打印已取消。"})"
            << R"({"message":"打印已取消。","status":200})";
        QTest::newRow("failure") << R"({"status":5000,"message":"错误：未知字段 x"})"
                                 << R"({"message":"错误：未知字段 x","status":5000})";
        QTest::newRow("no plug-in") << R"({"isSucceed":"false","returnMessage":"获取Plugin失败"})"
                                    << R"({"message":"获取Plugin失败","status":5000})";
        const QString none = QStringLiteral("{\"message\":\"") + THttpGateway::LblPrintNoAnswer +
                             QStringLiteral("\",\"status\":5000}");
        QTest::newRow("empty object") << "{}" << none;
        QTest::newRow("array") << "[200]" << none;
        QTest::newRow("status without message") << R"({"status":200})" << none;
    }

    void lblprintAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, body);
        TMyThread carrier(
            [answer](const QString&, const QString&, const QString&) { return answer; });
        THttpGateway gateway(carrier);
        const int port = HttpProbe::FreePort();
        QString error;
        QVERIFY2(gateway.Start(port, &error), qPrintable(error));
        auto reply = std::async(std::launch::async, [port] {
            return HttpProbe::Send(port, HttpProbe::Request("POST", "/lblprint", "data=%7B%7D"));
        });
        // The plug-in call runs on this thread.
        QVERIFY(QTest::qWaitFor([&reply] { return ready(reply); }, 10000));
        const HttpAnswer got = reply.get();
        QCOMPARE(got.status, 200);
        QCOMPARE(QString::fromUtf8(got.body), body);
    }

    void stopWhileACallWaitsForTheGuiThread()
    {
        QFile::remove(demoFile());
        auto reply = postAsync("{\"id\":1}");
        // The call is queued to this thread, which does not handle events now.
        QVERIFY(waitBlocked([this] { return m_carrier->IsBusy(); }));
        // Routes without a plug-in need neither the gate nor this thread.
        QCOMPARE(HttpProbe::Send(m_port, HttpProbe::Request("GET", "/index.html")).status, 200);
        QCOMPARE(HttpProbe::Send(m_port, HttpProbe::Request("GET", "/print")).body,
                 THttpGateway::IllegalParams.toUtf8());
        m_gateway->Stop();
        const HttpAnswer answer = reply.get();
        QCOMPARE(answer.status, 500);
        QCOMPARE(QString::fromUtf8(answer.body), TMyThread::StoppedMessage);
        QVERIFY(!m_carrier->IsBusy());
        // The abandoned call never runs.
        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(demoFile()));
        QString error;
        QVERIFY2(m_gateway->Start(m_port, &error), qPrintable(error));
    }

    void stopWhileAPluginWindowIsOpen()
    {
        // The plug-in holds the GUI thread in a nested event loop (like a modal window); a
        // second request waits for the gate; the gateway is stopped from inside that loop.
        const QString release = m_dir.filePath(QStringLiteral("release-call"));
        auto running = postAsync(QByteArray("{\"waitFor\":\"") + release.toUtf8() + "\",\"id\":1}");
        std::future<HttpAnswer> waiting;
        std::future<HttpAnswer> afterRestart;
        bool stopped = false;
        QTimer stopper;
        stopper.setInterval(20);
        connect(&stopper, &QTimer::timeout, this, [&] {
            // Only inside the plug-in's own event loop, i.e. while the call runs.
            if (QThread::currentThread()->loopLevel() < 1 || stopped)
                return;
            if (!waiting.valid()) {
                waiting = postAsync("{\"id\":2}");
                return;
            }
            if (m_carrier->WaitingForGate() < 1)
                return;
            stopper.stop();
            m_gateway->Stop();
            stopped = true;
            QString error;
            QVERIFY2(m_gateway->Start(m_port, &error), qPrintable(error));
            // Still inside the first call: this one must wait until it returns.
            afterRestart = postAsync("{\"id\":3}");
            QVERIFY(waitBlocked([this] { return m_carrier->WaitingForGate() == 1; }));
            QFile(release).open(QIODevice::WriteOnly);
        });
        stopper.start();
        QElapsedTimer timer;
        timer.start();
        while (!(afterRestart.valid() && ready(afterRestart)) && timer.elapsed() < 30000)
            QTest::qWait(10);
        QVERIFY(stopped);
        QCOMPARE(running.get().status, 500);
        const HttpAnswer second = waiting.get();
        QCOMPARE(second.status, 500);
        QCOMPARE(QString::fromUtf8(second.body), TMyThread::StoppedMessage);
        QVERIFY(afterRestart.valid());
        const HttpAnswer third = afterRestart.get();
        QCOMPARE(third.status, 200);
        const auto json = nlohmann::json::parse(third.body.toStdString());
        QCOMPARE(json["overlap"].get<bool>(), false);
        QCOMPARE(QString::fromStdString(json["echo"].get<std::string>()),
                 QStringLiteral("{\"id\":3}"));
    }

    void unwritableDumpFailsTheCall()
    {
        QFile::remove(demoFile());
        QVERIFY(QDir().mkdir(demoFile()));
        auto reply = postAsync("{\"id\":4}");
        QElapsedTimer timer;
        timer.start();
        while (!ready(reply) && timer.elapsed() < 20000)
            QTest::qWait(10);
        const HttpAnswer answer = reply.get();
        QCOMPARE(answer.status, 500);
        QVERIFY2(QString::fromUtf8(answer.body).contains(TQvrExtension::DemoFileName),
                 answer.body.constData());
        QVERIFY(QDir().rmdir(demoFile()));
    }

    void portInUseFails()
    {
        TMyThread carrier({});
        THttpGateway second(carrier);
        QString error;
        QVERIFY(!second.Start(m_port, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!second.IsActive());
        QVERIFY(!second.Start(0, &error));
        QVERIFY(!second.Start(70000, &error));
    }
};

QTEST_MAIN(TestGateway)
#include "tst_gateway.moc"
