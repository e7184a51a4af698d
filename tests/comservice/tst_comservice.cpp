#include "common/NarrowCodePage.h"
#include "common/TUSystem.h"
#include "common/ui/MessageBoxErrorReporter.h"
#include "common/ui/TUAppUi.h"
#include "framework/TQvrComService.h"
#include "tests/support/FakeBusinessServer.h"
#include "tests/support/HttpProbe.h"
#include "tests/support/LoopbackSocket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Json = nlohmann::ordered_json;

static QString executePluginUrl(int port)
{
    return QStringLiteral("http://127.0.0.1:%1/system/executeplugin").arg(port);
}

class TestComService : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FakeBusinessServer m_server;
    QStringList m_boxes;

    static Json request()
    {
        Json r;
        r["labelId"] = "标签-1";
        r["plugin"] = "labelFormatPlugin";
        r["pluginData"] = {{"labelId", "标签-1"}};
        r["token"] = "s3cr3t-Tok";
        return r;
    }
    QString readLog() const
    {
        QFile f(m_dir.path() + QStringLiteral("/FerrovaneError.Log"));
        return f.open(QIODevice::ReadOnly) ? NarrowCodePage::decode(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        TUSystem::OverrideAppPathForTesting(m_dir.path());
        // As the host and the plug-in wire it: refusing answers show an error box.
        TQvrComService::SetErrorReporter(&MessageBoxErrorReporter::instance());
    }
    void cleanupTestCase()
    {
        TUSystem::OverrideAppPathForTesting(QString());
        TUAppUi::SetMessageBoxAnswerer(nullptr);
        TQvrComService::SetErrorReporter(nullptr);
    }
    void init()
    {
        QFile::remove(m_dir.path() + QStringLiteral("/FerrovaneError.Log"));
        m_boxes.clear();
        TUAppUi::SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            m_boxes.append(QString::number(r.flags) + QLatin1Char('|') + r.text);
            return r.defaultButton;
        });
    }

    void serverAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QStringList>("boxes");

        QTest::newRow("200") << QByteArray(
                                    R"({"status":200,"data":[{"PRNFORMAT":"x","COPIES":2}]})")
                             << QByteArray("application/json") << QStringList();
        QTest::newRow("200 as text") << QByteArray(R"({"status":"200","message":"好"})")
                                     << QByteArray("application/json") << QStringList();
        QTest::newRow("401 with message")
            << QByteArray(R"({"status":401,"message":"令牌无效"})")
            << QByteArray("application/json") << QStringList{QStringLiteral("16|令牌无效")};
        QTest::newRow("no status") << QByteArray(R"({"data":[]})") << QByteArray("application/json")
                                   << QStringList{QStringLiteral("16|")};
        // The declared character set is ignored: the bytes are UTF-8.
        QTest::newRow("declares GBK, sends UTF-8")
            << QByteArray(R"({"status":500,"message":"服务器错误"})")
            << QByteArray("application/json; charset=GBK")
            << QStringList{QStringLiteral("16|服务器错误")};
    }

    void serverAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QStringList, boxes);
        m_server.answer(body.toStdString(), contentType.toStdString());

        const Json answer = TQvrComService::ComService(m_server.executePluginUrl(), 500, request());

        QCOMPARE(QByteArray::fromStdString(answer.dump(-1, ' ', false)),
                 QByteArray::fromStdString(Json::parse(body.toStdString()).dump(-1, ' ', false)));
        QCOMPARE(m_boxes, boxes);
        QVERIFY(readLog().isEmpty());
    }

    // A program that wires no reporter gets the refusing answer and shows nothing.
    void refusalWithoutReporter()
    {
        TQvrComService::SetErrorReporter(nullptr);
        m_server.answer(R"({"status":401,"message":"令牌无效"})", "application/json");
        const Json answer = TQvrComService::ComService(m_server.executePluginUrl(), 500, request());
        TQvrComService::SetErrorReporter(&MessageBoxErrorReporter::instance());
        QCOMPARE(TQvrComService::MemberText(answer, "message"), QStringLiteral("令牌无效"));
        QVERIFY(m_boxes.isEmpty());
    }

    void requestOnTheWire_data()
    {
        QTest::addColumn<int>("outTime");
        QTest::newRow("500") << 500;
        QTest::newRow("60000") << 60000;
    }

    void requestOnTheWire()
    {
        QFETCH(int, outTime);
        m_server.answer(R"({"status":200})", "application/json");
        Json params = request();
        params["text"] = "line\nbreak \"quoted\"";

        const Json answer =
            TQvrComService::ComService(m_server.executePluginUrl(), outTime, params);
        QCOMPARE(answer.value("status", 0), 200);

        const httplib::Request got = m_server.lastCall();
        QCOMPARE(QByteArray::fromStdString(got.method), QByteArray("POST"));
        // Compact, Chinese as raw UTF-8, control characters escaped.
        const QString expectedBody =
            QStringLiteral("{\"labelId\":\"标签-1\",\"plugin\":\"labelFormatPlugin\","
                           "\"pluginData\":{\"labelId\":\"标签-1\"},\"token\":\"s3cr3t-Tok\","
                           "\"text\":\"line\\nbreak \\\"quoted\\\"\"}");
        QCOMPARE(QByteArray::fromStdString(got.body), expectedBody.toUtf8());
        QCOMPARE(got.get_header_value("Authorization"), std::string("s3cr3t-Tok"));
        QCOMPARE(got.get_header_value("Accept-Charset"), std::string("utf-8"));
        QCOMPARE(got.get_header_value("Accept-Encoding"), std::string("65001"));
        QCOMPARE(got.get_header_value("Accept-Language"), std::string("zh-CN"));
        QCOMPARE(got.get_header_value("Content-Type"), std::string("application/json"));
        QVERIFY(!got.get_header_value("User-Agent").empty());
        QVERIFY(!got.has_header("Expect"));
    }

    void emptyTokenSendsNoAuthorization()
    {
        m_server.answer(R"({"status":200})", "application/json");
        Json params = request();
        params["token"] = "";
        TQvrComService::ComService(m_server.executePluginUrl(), 500, params);
        QVERIFY(!m_server.lastCall().has_header("Authorization"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("messagePart");

        QTest::newRow("refused") << executePluginUrl(HttpProbe::FreePort()) << QByteArray()
                                 << QString();
        QTest::newRow("HTML error page") << m_server.executePluginUrl()
                                         << QByteArray("<html><body>502 Bad Gateway</body></html>")
                                         << QStringLiteral("应答无法读取");
        QTest::newRow("empty answer")
            << m_server.executePluginUrl() << QByteArray() << QStringLiteral("应答无法读取");
        QTest::newRow("JSON array")
            << m_server.executePluginUrl() << QByteArray("[1,2]") << QStringLiteral("应答无法读取");
        QTest::newRow("no scheme")
            << QStringLiteral("127.0.0.1:1/system/executeplugin") << QByteArray() << QString();
        QTest::newRow("file address refused")
            << QStringLiteral("file:///etc/hostname") << QByteArray() << QString();
    }

    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, body);
        QFETCH(QString, messagePart);
        m_server.answer(body.toStdString(), "text/html");

        QElapsedTimer timer;
        timer.start();
        const Json answer = TQvrComService::ComService(url, 500, request());
        QVERIFY(timer.elapsed() < 3500);

        QCOMPARE(answer.size(), size_t(2));
        QCOMPARE(answer.value("status", 0), 5000);
        const QString message = QString::fromStdString(answer.value("message", std::string()));
        QVERIFY(!message.isEmpty());
        QVERIFY2(message.contains(messagePart), qPrintable(message));
        QVERIFY(m_boxes.isEmpty());

        const QString log = readLog();
        QCOMPARE(log.count(QStringLiteral("位置：Plugin通讯")), 1);
        const QString expected =
            QStringLiteral("postUrl:") + url +
            QStringLiteral(R"(  requestParam:{"labelId":"标签-1","plugin":"labelFormatPlugin",)"
                           R"("pluginData":{"labelId":"标签-1"},"token":""}  错误信息:)") +
            message;
        QVERIFY2(log.contains(expected), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("s3cr3t-Tok")));
    }

    // Hostile business servers: an answer nested far too deep, one that trickles a byte at a
    // time past the deadline, and 200 MB with or without an announced length. Each ends in the
    // failure answer with its reason and one log record, within the deadline, and the client
    // stops reading at the cap.
    void hostileAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("nested 100000 deep") << "/deep"
                                            << "嵌套超过 512 层";
        QTest::newRow("trickles") << "/trickle"
                                  << "time limit of 3000 ms";
        QTest::newRow("200 MB chunked") << "/huge"
                                        << "larger than the limit";
        QTest::newRow("200 MB announced") << "/huge-announced"
                                          << "larger than the limit";
    }

    void hostileAnswers()
    {
        QFETCH(QString, path);
        QFETCH(QString, reasonPart);
        const qint64 size = 200 * 1024 * 1024;
        const int depth = 100000;
        const std::string deep =
            R"({"status":200,"data":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
        LoopbackHttpServer hostile;
        hostile.server().Post("/deep", [&deep](const httplib::Request&, httplib::Response& res) {
            res.set_content(deep, "application/json");
        });
        hostile.serveTrickle("/trickle", std::chrono::milliseconds(1000));
        hostile.serveStream("/huge", size, false);
        hostile.serveStream("/huge-announced", size, true);
        QVERIFY(hostile.start());
        const HttpLimits defaults = TQvrComService::Limits();
        HttpLimits limits = defaults;
        limits.deadline = std::chrono::milliseconds(3000);
        TQvrComService::SetLimits(limits);

        QElapsedTimer timer;
        timer.start();
        const Json answer = TQvrComService::ComService(hostile.url(path), 500, request());
        const qint64 elapsed = timer.elapsed();
        TQvrComService::SetLimits(defaults);

        QVERIFY2(elapsed < 8000, qPrintable(QString::number(elapsed)));
        QCOMPARE(answer.value("status", 0), 5000);
        const QString message = QString::fromStdString(answer.value("message", std::string()));
        QVERIFY2(message.contains(reasonPart), qPrintable(message));
        QVERIFY(hostile.bytesSent() < 64 * 1024 * 1024);
        QVERIFY(m_boxes.isEmpty());
        const QString log = readLog();
        QCOMPARE(log.count(QStringLiteral("位置：Plugin通讯")), 1);
        QVERIFY(log.contains(message));
    }

    void silentServerTimesOutOnResponse()
    {
        // The kernel completes the handshake; nobody ever answers.
        LoopbackSocket silent(LoopbackSocket::Silent);
        QElapsedTimer timer;
        timer.start();
        const Json answer =
            TQvrComService::ComService(executePluginUrl(silent.port()), 60000, request());
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(answer.value("status", 0), 5000);
        // The response limit, not the connection limit and not outTime.
        QVERIFY2(elapsed >= 9500 && elapsed < 15000, qPrintable(QString::number(elapsed)));
        QCOMPARE(readLog().count(QStringLiteral("位置：Plugin通讯")), 1);
        QVERIFY(m_boxes.isEmpty());
    }
};

QTEST_MAIN(TestComService)
#include "tst_comservice.moc"
