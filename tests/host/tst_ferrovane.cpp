// The real Ferrovane over HTTP on loopback: routes, plug-in answers, the parameter dump,
// concurrency, single instance and start-up failures.
#include "common/NarrowCodePage.h"
#include "tests/support/GatewayForms.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/HostProcess.h"
#include "tests/support/HttpProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <nlohmann/json.hpp>

#include <future>
#include <vector>

namespace {

const QByteArray NotFoundPage =
    " <html> <head> <title> Error </title> </head> <body> <h1> Not Found </h1> </body> </html> ";
const QByteArray Illegal = QStringLiteral("传入参数非法").toUtf8();

using GatewayForms::echoOf;
using GatewayForms::form;

} // namespace

class TestFerrovane : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<HostProcess> m_host;

    HttpAnswer send(const QByteArray& request) { return HttpProbe::Send(m_host->port(), request); }
    HttpAnswer post(const QByteArray& target, const QByteArray& body)
    {
        return send(HttpProbe::Request("POST", target, body));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral(FERROVANE_DIST_DIR "/Ferrovane")),
                 "build the Ferrovane target first");
        // Swipewell is left out on purpose: "/card" then shows the missing-library answer.
        m_host = std::make_unique<HostProcess>(QStringLiteral(FERROVANE_TEST_PLUGIN_DIR),
                                               QStringList{QStringLiteral("Slatejet.so")});
        QVERIFY(m_host->isValid());
        QFile policy(m_host->filePath(QStringLiteral("crossdomain.xml")));
        QVERIFY(policy.open(QIODevice::WriteOnly));
        policy.write(NarrowCodePage::encode(
            QStringLiteral("<cross-domain-policy>\n<!-- 跨域 -->\n</cross-domain-policy>")));
        policy.close();
        QVERIFY(m_host->start());
    }

    void cleanupTestCase()
    {
        if (m_host)
            QCOMPARE(m_host->terminate(), 0);
        // The exit command frees the port.
        QVERIFY(!HttpProbe::WaitForListener(m_host->port(), 200));
    }

    void routes_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType"); // empty: no content expected
        QTest::addColumn<bool>("customHeaders");

        const QByteArray ok = "text/html;charset=UTF-8";
        const QByteArray failed = "text/html; charset=utf-8";
        QFile page(QStringLiteral(FERROVANE_DIST_DIR "/index.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QByteArray startPage = page.readAll().replace("\r\n", "\n").replace("\n", "\r\n");
        if (!startPage.endsWith("\r\n"))
            startPage += "\r\n";
        // The page learns the routes that answer here: Slatejet and the policy file only.
        startPage.replace("<meta name=\"ferrovane-routes\" content=\"\">",
                          "<meta name=\"ferrovane-routes\" content=\"/print /crossdomain.xml\">");

        QTest::newRow("data=%7B%7D reaches the plug-in as {}")
            << HttpProbe::Request("POST", "/print", "data=%7B%7D") << 200 << echoOf("{}") << ok
            << true;
        QTest::newRow("data not first")
            << HttpProbe::Request("POST", "/print", "x=1&data={}") << 200 << Illegal << ok << true;
        QTest::newRow("GET with a query is not read")
            << HttpProbe::Request("GET", "/print?data=%7B%7D") << 200 << Illegal << ok << true;
        QTest::newRow("plus and %2B") << HttpProbe::Request("POST", "/print", "data=a+b%2Bc") << 200
                                      << echoOf("a b+c") << ok << true;
        QTest::newRow("%% is a percent sign") << HttpProbe::Request("POST", "/print", "data=100%%")
                                              << 200 << echoOf("100%") << ok << true;
        QTest::newRow("fields behind data stay")
            << HttpProbe::Request("POST", "/print", "data={}&x=1") << 200 << echoOf("{}&x=1") << ok
            << true;
        QTest::newRow("percent-encoded UTF-8")
            << HttpProbe::Request("POST", "/print", form("{\"名\":\"中\"}")) << 200
            << echoOf("{\"名\":\"中\"}") << ok << true;
        QTest::newRow("form type compared without case, charset ignored")
            << HttpProbe::Request("POST", "/print", "data=1",
                                  "Application/X-WWW-Form-URLencoded; charset=UTF-8")
            << 200 << echoOf("1") << ok << true;
        QTest::newRow("other content type has no form text")
            << HttpProbe::Request("POST", "/print", "data={}", "text/plain") << 200 << Illegal << ok
            << true;
        QTest::newRow("data= in capitals is not data=")
            << HttpProbe::Request("POST", "/print", "DATA={}") << 200 << Illegal << ok << true;
        QTest::newRow("/index.html")
            << HttpProbe::Request("GET", "/index.html") << 200 << startPage << ok << true;
        QTest::newRow("/foo/index.html")
            << HttpProbe::Request("GET", "/foo/index.html") << 200 << startPage << ok << true;
        QTest::newRow("/index.html.bak")
            << HttpProbe::Request("GET", "/index.html.bak") << 200 << startPage << ok << true;
        QTest::newRow("start page with a bad escape in the body")
            << HttpProbe::Request("POST", "/index.html", "data=%zz") << 500 << QByteArray()
            << failed << true;
        QTest::newRow("policy file by GET")
            << HttpProbe::Request("GET", "/crossdomain.xml") << 200 << Illegal << ok << true;
        QTest::newRow("policy file from the current folder, narrow code page")
            << HttpProbe::Request("POST", "/crossdomain.xml", "data=") << 200
            << QStringLiteral(
                   "<cross-domain-policy>\r\n<!-- 跨域 -->\r\n</cross-domain-policy>\r\n")
                   .toUtf8()
            << ok << true;
        QTest::newRow("missing policy file")
            << HttpProbe::Request("POST", "/clientaccesspolicy.xml", "data=") << 500 << QByteArray()
            << failed << true;
        QTest::newRow("/Print") << HttpProbe::Request("POST", "/Print", "data={}") << 404
                                << NotFoundPage << QByteArray("text/html;charset=utf-8") << true;
        QTest::newRow("/print/") << HttpProbe::Request("POST", "/print/", "data={}") << 404
                                 << NotFoundPage << QByteArray("text/html;charset=utf-8") << true;
        QTest::newRow("data=%4") << HttpProbe::Request("POST", "/print", "data=%4") << 500
                                 << QByteArray() << failed << true;
        QTest::newRow("data=%zz") << HttpProbe::Request("POST", "/print", "data=%zz") << 500
                                  << QByteArray() << failed << true;
        QTest::newRow("OPTIONS") << HttpProbe::Request("OPTIONS", "/print") << 200 << QByteArray()
                                 << QByteArray() << false;
        QTest::newRow("PUT") << HttpProbe::Request("PUT", "/print", "data={}") << 200
                             << QByteArray() << QByteArray() << false;
        QTest::newRow("unknown method")
            << HttpProbe::Request("BREW", "/print") << 200 << QByteArray() << QByteArray() << false;
        QTest::newRow("missing library")
            << HttpProbe::Request("POST", "/card", "data={}") << 200
            << QStringLiteral("{\"isSucceed\":\"false\",\"returnMessage\":\"获取Plugin失败\"}")
                   .toUtf8()
            << ok << true;
        QTest::newRow("/lblprint without its plug-in tells the failure")
            << HttpProbe::Request("POST", "/lblprint", "data={}") << 200
            << QStringLiteral("{\"message\":\"获取Plugin失败\",\"status\":5000}").toUtf8() << ok
            << true;
        QTest::newRow("HEAD") << HttpProbe::Request("HEAD", "/index.html") << 200 << QByteArray()
                              << ok << true;
    }

    void routes()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, customHeaders);
        const HttpAnswer answer = send(request);
        QVERIFY2(answer.ok, answer.raw.constData());
        QCOMPARE(answer.status, status);
        if (status == 500)
            QVERIFY2(!answer.body.isEmpty(), "a failure answer carries its message");
        else
            QCOMPARE(answer.body, body);
        QCOMPARE(answer.headers.value("content-type"), contentType);
        QCOMPARE(answer.headers.value("connection"), QByteArray("close"));
        for (const QByteArray name : {"access-control-allow-origin", "access-control-allow-headers",
                                      "access-control-allow-method"}) {
            QCOMPARE(answer.headers.contains(name), customHeaders);
            if (customHeaders)
                QCOMPARE(answer.headers.value(name), QByteArray("*"));
        }
    }

    // A failure a page sees names files, never the folders of this PC.
    void failuresNameNoFolders()
    {
        const HttpAnswer answer = post("/clientaccesspolicy.xml", "data=");
        QCOMPARE(answer.status, 500);
        const QString body = QString::fromUtf8(answer.body);
        QVERIFY2(body.contains(QStringLiteral("clientaccesspolicy.xml")), answer.body.constData());
        QVERIFY2(!body.contains(m_host->folder()), answer.body.constData());
        QVERIFY2(!body.contains(QLatin1Char('/')), answer.body.constData());
    }

    // In a browser the start page offers what answers here (Slatejet and the policy file,
    // not the missing label and card plug-ins) and a request for the first route.
    void startPageInBrowser()
    {
        if (!HeadlessBrowser::Available())
            QSKIP("chromium not installed");
        QString dom;
        QString error;
        QVERIFY2(
            HeadlessBrowser::DumpDom(
                QStringLiteral("http://127.0.0.1:%1/index.html").arg(m_host->port()), &dom, &error),
            qPrintable(error));
        static const QRegularExpression option(QStringLiteral("<option value=\"([^\"]*)\""));
        QStringList offered;
        for (const QRegularExpressionMatch& match : option.globalMatch(dom))
            offered.append(match.captured(1));
        QCOMPARE(offered, (QStringList{"/print", "/crossdomain.xml"}));
        QVERIFY2(dom.contains(QStringLiteral("Slatejet（/print，打印（外部插件））：已安装")),
                 qPrintable(dom));
        QVERIFY(
            dom.contains(QStringLiteral("Tagwright（/lblprint，标签打印、预览、设计）：未找到")));
        QVERIFY(dom.contains(QStringLiteral("Swipewell（/card，读卡（外部插件））：未找到")));
    }

    void missingLibraryIsLogged()
    {
        QFile log(m_host->filePath(QStringLiteral("FerrovaneError.Log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(NarrowCodePage::decode(log.readAll())
                    .contains(QStringLiteral("文件Swipewell.so打开失败。")));
    }

    void pluginAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer"); // what the plug-in returns
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("spaces and line breaks removed")
            << QByteArray("{ \"a\" : 1 ,\r\n \"b\" : [ 1 , \"x y\" ] ,\n \"c\" : { } }") << 200
            << QByteArray("{\"a\":1,\"b\":[1,\"x y\"],\"c\":{}}");
        QTest::newRow("string answered bare") << QByteArray("\"已打印 \\\"3\\\" 张\"") << 200
                                              << QStringLiteral("已打印 \"3\" 张").toUtf8();
        QTest::newRow("null answered empty") << QByteArray("null") << 200 << QByteArray();
        QTest::newRow("non-ASCII as it is") << QByteArray("{\"m\":\"\\u4e2d\"}") << 200
                                            << QStringLiteral("{\"m\":\"中\"}").toUtf8();
        QTest::newRow("control characters escaped") << QByteArray("{\"m\":\"a\\tb\\u0001\"}") << 200
                                                    << QByteArray("{\"m\":\"a\\tb\\u0001\"}");
        QTest::newRow("large integer kept") << QByteArray("[9007199254740993,true]") << 200
                                            << QByteArray("[9007199254740993,true]");
        QTest::newRow("not JSON") << QByteArray("OK") << 500 << QByteArray();
        QTest::newRow("empty answer") << QByteArray("") << 500 << QByteArray();
    }

    void pluginAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        nlohmann::json request;
        request["answer"] = answer.toStdString();
        const HttpAnswer reply = post("/print", form(QByteArray::fromStdString(request.dump())));
        QVERIFY(reply.ok);
        QCOMPARE(reply.status, status);
        if (status == 200)
            QCOMPARE(reply.body, body);
        else
            QVERIFY(QString::fromUtf8(reply.body).contains(QStringLiteral("JSON")));
    }

    void raisingPluginGives500WithItsMessage()
    {
        const HttpAnswer reply = post("/print", form("{\"raise\":\"打印机离线\"}"));
        QCOMPARE(reply.status, 500);
        QCOMPARE(QString::fromUtf8(reply.body), QStringLiteral("打印机离线"));
        QCOMPARE(reply.headers.value("access-control-allow-origin"), QByteArray("*"));
    }

    void parameterDump_data()
    {
        QTest::addColumn<QByteArray>("flag"); // empty: key absent
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("dumped"); // empty: no file
        QTest::newRow("on") << QByteArray("1") << QStringLiteral("{\"名称\":\"标签\"}")
                            << QStringLiteral("{\"名称\":\"标签\"}");
        QTest::newRow("token blanked")
            << QByteArray("1") << QStringLiteral("{\"labelId\":\"7\",\"token\":\"s3cr3t\"}")
            << QStringLiteral("{\"labelId\":\"7\",\"token\":\"      \"}");
        // Byte for byte as sent, spacing and escapes too; only the token's characters go.
        QTest::newRow("token nested, text as sent")
            << QByteArray("1")
            << QStringLiteral("{ \"名称\" : \"标签\\u0031\",\n \"p\":[{\"token\":\"令牌\\\"x\"}]}")
            << QStringLiteral("{ \"名称\" : \"标签\\u0031\",\n \"p\":[{\"token\":\"     \"}]}");
        QTest::newRow("not JSON, as it is")
            << QByteArray("1") << QStringLiteral("a b") << QStringLiteral("a b");
        QTest::newRow("absent") << QByteArray() << QStringLiteral("{}") << QString();
        QTest::newRow("0") << QByteArray("0") << QStringLiteral("{}") << QString();
        QTest::newRow("true") << QByteArray("true") << QStringLiteral("{}") << QString();
    }

    void parameterDump()
    {
        QFETCH(QByteArray, flag);
        QFETCH(QString, params);
        QFETCH(QString, dumped);
        QByteArray ini =
            "[LocalServer]\r\nPrintPort=" + QByteArray::number(m_host->port()) + "\r\n";
        if (!flag.isNull())
            ini += "[Setting]\r\nPrintDemoTxt=" + flag + "\r\n";
        m_host->writeSettings(ini);
        const QString demo = m_host->filePath(QStringLiteral("Demo.txt"));
        QFile::remove(demo);
        QCOMPARE(post("/print", form(params.toUtf8())).status, 200);
        QFile file(demo);
        QCOMPARE(file.exists(), !dumped.isEmpty());
        if (!dumped.isEmpty()) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), NarrowCodePage::encode(dumped));
        }
        m_host->writeSettings("[LocalServer]\r\nPrintPort=" + QByteArray::number(m_host->port()) +
                              "\r\n");
    }

    void concurrentRequestsEachGetTheirOwnAnswer()
    {
        constexpr int Count = 50;
        std::vector<std::future<HttpAnswer>> replies;
        for (int i = 0; i < Count; ++i) {
            const QByteArray params = "{\"wait\":5,\"id\":" + QByteArray::number(i) + "}";
            replies.push_back(std::async(std::launch::async,
                                         [this, params] { return post("/print", form(params)); }));
        }
        QSet<int> seen;
        for (int i = 0; i < Count; ++i) {
            const HttpAnswer reply = replies[i].get();
            QCOMPARE(reply.status, 200);
            const auto json = nlohmann::json::parse(reply.body.toStdString());
            const auto params = nlohmann::json::parse(json["echo"].get<std::string>());
            QCOMPARE(params["id"].get<int>(), i);
            QCOMPARE(json["overlap"].get<bool>(), false);
            QCOMPARE(json["guiThread"].get<bool>(), true);
            seen.insert(i);
        }
        QCOMPARE(seen.size(), Count);
    }

    void secondStartEndsAtOnce()
    {
        qint64 elapsed = 0;
        QCOMPARE(m_host->startAgain(10000, &elapsed), 0);
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        QVERIFY(m_host->messageBoxes().isEmpty());
        QCOMPARE(m_host->process().state(), QProcess::Running);
        QCOMPARE(post("/print", "data=1").body, echoOf("1"));
    }

    void startupFailures_data()
    {
        QTest::addColumn<QByteArray>("portLine"); // empty: no key
        QTest::addColumn<QString>("box");
        QTest::newRow("port in use") << QByteArray("in use") << QString();
        // The box's second line (a line break recorded as "\n") is the reason.
        QTest::newRow("not a number") << QByteArray("PrintPort=abc")
                                      << QStringLiteral("检测到端口冲突，请检查abc端口！\\n"
                                                        "端口“abc”不是整数。");
        QTest::newRow("missing") << QByteArray()
                                 << QStringLiteral(
                                        "检测到端口冲突，请检查端口！\\n端口“”不是整数。");
    }

    void startupFailures()
    {
        QFETCH(QByteArray, portLine);
        QFETCH(QString, box);
        // Another session (its own runtime folder) starts its own host.
        HostProcess other(QStringLiteral(FERROVANE_TEST_PLUGIN_DIR),
                          {QStringLiteral("Slatejet.so")});
        if (portLine == "in use") {
            portLine = "PrintPort=" + QByteArray::number(m_host->port());
            box = QStringLiteral("检测到端口冲突，请检查%1端口！\\n无法在127.0.0.1:%1上监听：")
                      .arg(m_host->port());
        }
        other.writeSettings("[LocalServer]\r\n" + portLine + "\r\n");
        QVERIFY(other.start(false));
        QElapsedTimer timer;
        timer.start();
        while (other.messageBoxes().isEmpty() && timer.elapsed() < 15000)
            QTest::qWait(100);
        if (box.endsWith(QStringLiteral("监听："))) {
            // The system's words for the refused listen follow.
            QVERIFY2(other.messageBoxes().startsWith(QStringLiteral("0x0010\t") + box),
                     qPrintable(other.messageBoxes()));
            QVERIFY(other.messageBoxes().endsWith(QStringLiteral("。\n")));
            QCOMPARE(other.messageBoxes().count(QLatin1Char('\n')), 1);
        } else {
            QCOMPARE(other.messageBoxes(), QStringLiteral("0x0010\t%1\n").arg(box));
        }
        QCOMPARE(other.process().state(), QProcess::Running);
        QCOMPARE(other.terminate(), 0);
        // The first host was not disturbed.
        QCOMPARE(post("/print", "data=2").body, echoOf("2"));
    }
};

QTEST_GUILESS_MAIN(TestFerrovane)
#include "tst_ferrovane.moc"
