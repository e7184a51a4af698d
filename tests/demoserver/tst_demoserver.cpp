#include "tests/support/DemoServerProcess.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>

using Json = nlohmann::ordered_json;

// Used for the server's command line as well as for the requests, and searched for in the log and
// in demo.js. The string has to be distinctive, or those searches would hit unrelated text.
static const char* const Token = "demo-Tok-123";

// The real demoserver program on a free loopback port, over its own copy of the samples.
class RunningServer
{
public:
    explicit RunningServer(const QStringList& extraArgs = {})
    {
        // The folders have to exist before the process starts: a missing labels folder makes the
        // program exit with an option error, as a row of badOptions shows.
        QDir().mkpath(labelsDir());
        QDir().mkpath(storeDir());
        QDir().mkpath(updatesDir());
        // Tests add files next to these samples, so the server works on copies. QDir::Files leaves
        // out subfolders and hidden files.
        for (const QString& name : QDir(QStringLiteral(DEMOSERVER_LABELS)).entryList(QDir::Files))
            QFile::copy(QStringLiteral(DEMOSERVER_LABELS "/") + name, labelsDir() + "/" + name);
        // Created in the body through a pointer, not in the initializer list, so that the folders
        // are filled before the server starts. extraArgs come after the fixed options.
        m_server = std::make_unique<DemoServerProcess>(
            QStringLiteral(DEMOSERVER_PATH),
            QStringList{"--labels", labelsDir(), "--store", storeDir(), "--updates", updatesDir(),
                        "--token", QString::fromLatin1(Token)} +
                extraArgs);
    }
    int port() const { return m_server->port(); }
    QString labelsDir() const { return m_dir.path() + "/labels"; }
    QString storeDir() const { return m_dir.path() + "/store"; }
    QString updatesDir() const { return m_dir.path() + "/updates"; }
    QProcess& process() { return m_server->process(); }

    // POSTs a plug-in call; returns the HTTP status and the parsed answer.
    int call(const Json& request, Json* answer, const std::string& authorization = Token,
             const std::string& path = "/system/executeplugin")
    {
        httplib::Client client("127.0.0.1", port());
        httplib::Headers headers;
        // An empty string sends no Authorization header at all, which is what the "missing" row of
        // tokenIsChecked needs; an empty header would be a different case.
        if (!authorization.empty())
            headers.emplace("Authorization", authorization);
        // A JSON string value goes out as its raw text, which lets badRequests send a body that is
        // not JSON. For example "{oops" is posted as those five characters, where dump() would add
        // quotes and make it valid JSON.
        const auto res = client.Post(
            path, headers, request.is_string() ? request.get<std::string>() : request.dump(),
            "application/json");
        // Without any HTTP response the result is -1, which equals no real status, and *answer
        // keeps its old value. When a response came, a body that is not JSON gives a discarded
        // value instead of an exception.
        if (!res)
            return -1;
        *answer = Json::parse(res->body, nullptr, false);
        return res->status;
    }

    // The answer to a plug-in call, for checks that leave the HTTP status aside.
    Json answer(const Json& request)
    {
        Json out;
        // The HTTP status is dropped, so callers read the "status" member of the body. If no
        // response came, out stays null.
        call(request, &out);
        return out;
    }

private:
    // Declared before m_server, and so destroyed after it: the server object is gone before its
    // folders are removed.
    QTemporaryDir m_dir;
    std::unique_ptr<DemoServerProcess> m_server;
};

// The configuration the demo page hands its script ("const demo = {...};").
static Json pageConfig(const QString& page)
{
    // The dot does not match a line break, so the configuration must stand on one line that ends
    // in ";" directly before the closing tag. From "const demo = {"a":1};" the group takes
    // {"a":1}; semicolons inside the JSON do no harm, because the match is greedy.
    static const QRegularExpression literal(QStringLiteral("const demo = (.*);\n</script>"));
    const QRegularExpressionMatch match = literal.match(page);
    // No match gives null and broken JSON gives a discarded value. Neither is an object, so the
    // is_object() check in the callers covers both.
    return match.hasMatch() ? Json::parse(match.captured(1).toStdString(), nullptr, false) : Json();
}

// Builds a fetch call for one label, with the id both at the top and inside pluginData. The body
// always holds the right token, yet tokenIsChecked expects 401 when only the header is wrong, so
// the token here does not replace the header.
static Json fetchRequest(const std::string& labelId)
{
    // nlohmann turns a braced list into an object only if each element is a pair that starts with
    // a string; any other element would make the whole an array.
    return Json{{"labelId", labelId},
                {"plugin", "labelFormatPlugin"},
                {"pluginData", {{"labelId", labelId}}},
                {"token", Token}};
}

// Qt Test runs each private slot as a test and takes the rows for it from the slot of the same
// name with "_data". Apart from badOptions, which starts the program directly, each test builds
// its own RunningServer, so files written by one row are not seen by another.
class TestDemoServer : public QObject
{
    Q_OBJECT

private slots:
    void badOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The rows that test another option also pass a token, so that a missing token cannot be
        // the reason for the refusal.
        QTest::newRow("unknown option")
            << QStringList{"--bogus", "--token", "t"} << "Unknown option 'bogus'";
        QTest::newRow("port not a number")
            << QStringList{"--port", "abc", "--token", "t"} << "--port needs a number";
        // 70000 lies above 65535, the highest TCP port, and gets the same message as text that is
        // no number.
        QTest::newRow("port too big")
            << QStringList{"--port", "70000", "--token", "t"} << "--port needs a number";
        // "--port" has to come last here, since any word after it would be taken as its value.
        QTest::newRow("port without value")
            << QStringList{"--token", "t", "--port"} << "Missing value after '--port'";
        QTest::newRow("labels folder missing")
            << QStringList{"--labels", "/nonexistent/labels", "--token", "t"}
            << "labels folder \"/nonexistent/labels\" does not exist";
        // Zero is refused for the dock port, while the "no token" row passes "--port 0" and
        // expects to hear only about the token.
        QTest::newRow("dock port zero")
            << QStringList{"--token", "t", "--dock-port", "0"} << "--dock-port needs a number";
        QTest::newRow("no token") << QStringList{"--port", "0"} << "no access token";
        QTest::newRow("stray argument")
            << QStringList{"--token", "t", "extra"} << "unexpected argument \"extra\"";
    }

    void badOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A token set in the environment of whoever runs the tests must not reach the program, or
        // the "no token" row would depend on the machine.
        env.remove(QStringLiteral("DEMOSERVER_TOKEN"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DEMOSERVER_PATH), args);
        // Also fails when the program accepts the options by mistake, because it would then keep
        // serving and not end within the 5 seconds.
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(err.contains(QStringLiteral("--help")));
    }

    void tokenIsChecked_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::newRow("right") << QByteArray(Token) << 200;
        QTest::newRow("missing") << QByteArray() << 401;
        // Same length as the right token and different only in the last character, so a comparison
        // that stops early would let it through.
        QTest::newRow("wrong") << QByteArray("demo-Tok-124") << 401;
        // The header value is compared as a whole; a scheme word before the right token is not
        // stripped.
        QTest::newRow("with scheme word") << (QByteArray("Bearer ") + Token) << 401;
        QTest::newRow("prefix only") << QByteArray("demo") << 401;
    }

    void tokenIsChecked()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        RunningServer server;
        QVERIFY(server.port() > 0);
        Json answer;
        QCOMPARE(server.call(fetchRequest("product-cn"), &answer, authorization.toStdString()),
                 status);
        // The body repeats the HTTP status here. The default 0 makes a missing member fail the
        // comparison.
        QCOMPARE(answer.value("status", 0), status);
        if (status == 401)
            QVERIFY(!answer.value("message", std::string()).empty());
        // The token never reaches the log.
        server.process().terminate();
        // Standard error is read only after the process has ended, so that lines logged during
        // shutdown are searched too.
        server.process().waitForFinished(5000);
        QVERIFY(!server.process().readAllStandardError().contains(Token));
    }

    void samplesAreServed_data()
    {
        QTest::addColumn<QString>("labelId");
        QTest::addColumn<QStringList>("mustHold");
        // Each list names text that has to survive in the served format, such as barcode types and
        // data set names, so a wrong or cut file is noticed even if it is well-formed XML.
        QTest::newRow("product") << "product-cn"
                                 << QStringList{"bcCode128", "bcCodeQR", "Goods", "UpperNum"};
        QTest::newRow("shipping") << "shipping"
                                  << QStringList{"bcCodeEAN13", "TfrxPictureView", "Ship"};
        QTest::newRow("price tag") << "price-tag" << QStringList{"Columns=\"2\"", "Price"};
    }

    void samplesAreServed()
    {
        QFETCH(QString, labelId);
        QFETCH(QStringList, mustHold);
        RunningServer server;
        Json answer;
        QCOMPARE(server.call(fetchRequest(labelId.toStdString()), &answer), 200);
        QCOMPARE(answer.value("status", 0), 200);
        QVERIFY(answer["data"].is_array());
        // QCOMPARE needs the same type on both sides, hence size_t(1).
        QCOMPARE(answer["data"].size(), size_t(1));
        QCOMPARE(answer["data"][0].value("COPIES", 0), 1);
        const QString format =
            QString::fromStdString(answer["data"][0].value("PRNFORMAT", std::string()));
        QDomDocument doc;
        // setContent() fails on text that is not well-formed XML, so this also catches damage from
        // JSON escaping.
        QVERIFY(doc.setContent(format));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("TfrxReport"));
        for (const QString& part : mustHold)
            QVERIFY2(format.contains(part), qPrintable(part));
    }

    void unknownAndBadLabels_data()
    {
        QTest::addColumn<QByteArray>("labelId");
        QTest::addColumn<int>("status");
        // An unknown but well-formed id is no error: the answer is 200 with an empty format. Ids
        // that could lead out of the folder, start with a dot or are empty get 400.
        QTest::newRow("unknown") << QByteArray("no-such-label") << 200;
        QTest::newRow("path escape") << QByteArray("../etc/passwd") << 400;
        QTest::newRow("hidden file") << QByteArray(".hidden") << 400;
        QTest::newRow("empty") << QByteArray() << 400;
    }

    void unknownAndBadLabels()
    {
        QFETCH(QByteArray, labelId);
        QFETCH(int, status);
        RunningServer server;
        Json answer = server.answer(fetchRequest(labelId.toStdString()));
        QCOMPARE(answer.value("status", 0), status);
        if (status == 200) {
            // The default "x" makes a missing PRNFORMAT fail; only a member that is present and
            // empty passes.
            QCOMPARE(answer["data"][0].value("PRNFORMAT", std::string("x")), std::string());
        } else {
            QVERIFY(!answer.contains("data"));
            QVERIFY(!answer.value("message", std::string()).empty());
        }
    }

    // A file named after the label with the ending ".copies" sets COPIES. It is written after the
    // server was started, so the count has to be picked up without a restart, and the line break
    // after the 3 must not disturb the number.
    void copiesFromSideFile()
    {
        RunningServer server;
        QVERIFY(TestFiles::write(server.labelsDir() + "/price-tag.copies", "3\n"));
        Json answer = server.answer(fetchRequest("price-tag"));
        QCOMPARE(answer["data"][0].value("COPIES", 0), 3);
    }

    void saveThenFetch()
    {
        RunningServer server;
        // CRLF line ends and a character outside ASCII show whether the text comes back unchanged
        // byte for byte.
        const std::string format = "<?xml version=\"1.0\"?>\r\n<TfrxReport Name=\"新\"/>\r\n";
        const Json save{
            {"labelId", "product-cn"},
            {"plugin", "labelFormatSavePlugin"},
            {"pluginData", {{"labelId", "product-cn"}, {"version", "7"}, {"prnFormat", format}}},
            {"token", Token}};
        Json answer;
        QCOMPARE(server.call(save, &answer), 200);
        QCOMPARE(answer.value("status", 0), 200);

        // The same id now exists in both the store and the labels folder, and the stored format
        // has to win.
        QCOMPARE(server.call(fetchRequest("product-cn"), &answer), 200);
        QCOMPARE(answer["data"][0].value("PRNFORMAT", std::string()), format);
        QCOMPARE(TestFiles::read(server.storeDir() + "/product-cn.version"), QByteArray("7"));
        // The shipped sample stays as it was.
        QVERIFY(TestFiles::read(server.labelsDir() + "/product-cn.fr3").contains("bcCode128"));
    }

    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not JSON") << QByteArray("{oops") << 400;
        QTest::newRow("JSON array") << QByteArray("[]") << 400;
        QTest::newRow("unknown plug-in")
            << QByteArray(R"({"plugin":"nothing","pluginData":{}})") << 404;
        // A save needs prnFormat; without it nothing may be stored, not even an empty format.
        QTest::newRow("save without format")
            << QByteArray(R"({"plugin":"labelFormatSavePlugin","pluginData":{"labelId":"a"}})")
            << 400;
        QTest::newRow("save with bad id")
            << QByteArray(
                   R"({"plugin":"labelFormatSavePlugin","pluginData":{"labelId":"a/b","prnFormat":"x"}})")
            << 400;
    }

    void badRequests()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        RunningServer server;
        // Wrapping the bytes in a JSON string makes call() send them as they are.
        const Json answer = server.answer(Json(body.toStdString()));
        QCOMPARE(answer.value("status", 0), status);
        QVERIFY(!answer.value("message", std::string()).empty());
        // Refused saves must not leave a file behind, not even a partial one.
        QVERIFY(QDir(server.storeDir()).entryList(QDir::Files).isEmpty());
    }

    void routeBelowAnyPrefix()
    {
        RunningServer server;
        Json answer;
        // The prefix ends in a slash of its own, so the path contains "//" and still has to reach
        // the plug-in route.
        QCOMPARE(server.call(fetchRequest("shipping"), &answer, Token,
                             "/erp/update//system/executeplugin"),
                 200);
        QCOMPARE(answer.value("status", 0), 200);
    }

    void updateFiles()
    {
        RunningServer server;
        QVERIFY(TestFiles::write(server.updatesDir() + "/update.ini",
                                 "[UPTFILE]\r\nVersion=1.0.0.2\r\n"));
        httplib::Client client("127.0.0.1", server.port());
        auto res = client.Get("/update/update.ini");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        QCOMPARE(res->body, std::string("[UPTFILE]\r\nVersion=1.0.0.2\r\n"));
        // A file that is not in the updates folder gives 404, although the route itself exists.
        res = client.Get("/update/printupdate.zip");
        QVERIFY(res);
        QCOMPARE(res->status, 404);
        // The updates and labels folders are neighbours, so this path would name an existing file
        // if it were simply joined to the updates folder. Which error status comes back is left
        // open.
        res = client.Get("/update/../labels/product-cn.fr3");
        QVERIFY(res);
        QVERIFY(res->status >= 400);
    }
    void demoPage()
    {
        RunningServer server({"--dock-port", "19123"});
        // A label saved from the designer joins the list; its data file is optional.
        QVERIFY(TestFiles::write(
            server.storeDir() + "/new-label.fr3",
            "<?xml version=\"1.0\"?><TfrxReport ReportOptions.Description.Text=\"新&lt;标签\"/>"));
        httplib::Client client("127.0.0.1", server.port());
        const auto res = client.Get("/");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        // Pages of other origins must not read the token.
        QVERIFY(!res->has_header("Access-Control-Allow-Origin"));
        const Json config = pageConfig(QString::fromStdString(res->body));
        QVERIFY2(config.is_object(), res->body.c_str());
        QCOMPARE(config.value("token", std::string()), std::string(Token));
        QCOMPARE(config.value("dock", std::string()), std::string("http://127.0.0.1:19123"));
        QStringList ids;
        for (const Json& label : config["labels"]) {
            const QString id = QString::fromStdString(label.value("id", std::string()));
            ids.append(id);
            if (id == QLatin1String("new-label")) {
                // The description comes from the report's XML attribute with its entity decoded,
                // so "&lt;" arrives as "<". This also puts a "<" into the page's inline script.
                QCOMPARE(label.value("description", std::string()), std::string("新<标签"));
                // There is no data file for this label; empty() accepts null as well as an empty
                // object or array.
                QVERIFY(label["sample"].empty());
                continue;
            }
            // Every shipped sample comes with data for each data source it names.
            QVERIFY2(!label.value("description", std::string()).empty(), qPrintable(id));
            QFile format(server.labelsDir() + "/" + id + ".fr3");
            QVERIFY(format.open(QIODevice::ReadOnly));
            const QByteArray fr3 = format.readAll();
            QVERIFY2(label["sample"]["printData"].is_array(), qPrintable(id));
            for (const Json& block : label["sample"]["printData"]) {
                const std::string source = block.value("uiObjName", std::string());
                // Searches for the whole attribute, for example DataSetName="Goods", so that a
                // name that is only part of a longer one does not count.
                QVERIFY2(fr3.contains("DataSetName=\"" + QByteArray::fromStdString(source) + "\""),
                         qPrintable(id + " " + QString::fromStdString(source)));
                QVERIFY(!block["forPrint"].empty());
            }
        }
        // Labels from the store and the labels folder form one list sorted by id, which puts the
        // stored new-label first.
        QCOMPARE(ids,
                 (QStringList{"new-label", "price-tag", "product-cn", "sales-order", "shipping"}));
        // The page's text cannot close its own script element.
        QVERIFY(!res->body.empty());
        QCOMPARE(QString::fromStdString(res->body).count(QStringLiteral("</script>")), 2);

        const auto script = client.Get("/demo.js");
        QVERIFY(script);
        QCOMPARE(script->status, 200);
        // The token may stand only in the page itself, not in the script file, which is the same
        // for every server.
        QVERIFY(script->body.find(Token) == std::string::npos);
        QVERIFY(script->body.find("/lblprint") != std::string::npos);
    }

    // The page's own script in a real browser, on another origin than the dock, as a person
    // uses it: the request it sends and the answer it shows.
    void demoPageInBrowser_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: no dock listening
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("wordsClass");
        QTest::newRow("printed") << QByteArray(
                                        R"({"message":"标签打印格式设置完成！","status":200})")
                                 << "0" << QStringLiteral("成功：标签打印格式设置完成！") << "ok";
        // The dock answers with HTTP 200 here too; the status inside the body, 5000, is what makes
        // the page report a failure.
        QTest::newRow("engine refused")
            << QByteArray(R"({"status":5000,"message":"标签格式有误：未知字段 品名"})") << "1"
            << QStringLiteral("失败：标签格式有误：未知字段 品名") << "failed";
        QTest::newRow("not JSON") << QByteArray("传入参数非法") << "2"
                                  << QStringLiteral("失败：扩展坞的应答无法识别（HTTP 200）。")
                                  << "failed";
        // Only the start of the message is given, since the comparison below uses startsWith().
        QTest::newRow("dock not running")
            << QByteArray() << "0" << QStringLiteral("扩展坞没有运行：") << "failed";
    }

    void demoPageInBrowser()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, mode);
        QFETCH(QString, words);
        QFETCH(QString, wordsClass);
        if (!HeadlessBrowser::Available())
            QSKIP("chromium not installed");

        // Written by the dock's server thread and read by the test, hence the mutex. Both are
        // declared before dock, so they outlive the handler that refers to them.
        QByteArray received;
        std::mutex receivedMutex;
        auto dock = std::make_unique<LoopbackHttpServer>();
        dock->server().Post("/lblprint", [&](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(receivedMutex);
                received = QByteArray::fromStdString(req.body);
            }
            // The page comes from another origin, and without this header the browser would keep
            // the answer from its script.
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content(answer.toStdString(), "text/html;charset=UTF-8");
        });
        QVERIFY(dock->start());
        // Kept in a variable because the dock may be destroyed next. Starting it first, even for
        // the "dock not running" row, yields a port number that was free a moment ago.
        const int dockPort = dock->port();
        if (answer.isEmpty())
            dock.reset(); // the port stays known, nothing listens on it

        RunningServer server({"--dock-port", QString::number(dockPort)});
        httplib::Client client("127.0.0.1", server.port());
        const auto res = client.Get("/");
        QVERIFY(res);
        Json config = pageConfig(QString::fromStdString(res->body));
        QVERIFY(config.is_object());
        const std::string demoOrigin = "http://127.0.0.1:" + std::to_string(server.port());
        // The test page comes from pageServer, not from the demo server, so the configuration has
        // to name the demo server's address. The request is later expected to carry it in
        // printSet.url.
        config["server"] = demoOrigin;

        // The order of the scripts matters: demo must be defined before demo.js uses it, and
        // demoSend() exists only after demo.js has loaded. The direct call takes the place of a
        // click. All of this is in a page of its own because the dumped page has to send without a
        // user.
        const std::string page =
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>"
            "<div id=\"app\"></div><script>const demo = " +
            config.dump() + ";</script><script src=\"" + demoOrigin +
            "/demo.js\"></script><script>demoSend(\"product-cn\", \"" + mode.toStdString() +
            "\");</script></body></html>";
        // Another port makes another origin. The handler holds page by reference, so page is
        // declared before this server.
        LoopbackHttpServer pageServer;
        pageServer.server().Get("/page.html",
                                [&page](const httplib::Request&, httplib::Response& r) {
                                    r.set_content(page, "text/html; charset=utf-8");
                                });
        QVERIFY(pageServer.start());

        QString dom;
        QString error;
        QVERIFY2(
            HeadlessBrowser::DumpDom(pageServer.url(QStringLiteral("/page.html")), &dom, &error),
            qPrintable(error));

        // The text group stops at the first "<", so the words have to be plain text without nested
        // elements.
        static const QRegularExpression wordsElement(
            QStringLiteral("<div id=\"words\" class=\"(\\w+)\">([^<]*)</div>"));
        const QRegularExpressionMatch shown = wordsElement.match(dom);
        QVERIFY2(shown.hasMatch(), qPrintable(dom));
        QCOMPARE(shown.captured(1), wordsClass);
        QVERIFY2(shown.captured(2).startsWith(words), qPrintable(shown.captured(2)));

        // The box shows exactly what went to the dock: the sample with the page's token.
        static const QRegularExpression requestBox(
            QStringLiteral("<textarea id=\"request\"[^>]*>([^<]*)</textarea>"));
        const QRegularExpressionMatch box = requestBox.match(dom);
        QVERIFY2(box.hasMatch(), qPrintable(dom));
        QString boxText = box.captured(1);
        // The dumped page holds the box text HTML-escaped. "&amp;" is undone last, so that an
        // escaped "&amp;quot;" ends up as the literal text "&quot;" and not as a quote.
        boxText.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const Json shownRequest = Json::parse(boxText.toStdString(), nullptr, false);
        QVERIFY2(shownRequest.is_object(), qPrintable(boxText));
        QCOMPARE(shownRequest.value("labelId", std::string()), std::string("product-cn"));
        QCOMPARE(shownRequest.value("mode", std::string()), mode.toStdString());
        QCOMPARE(shownRequest.value("token", std::string()), std::string(Token));
        QCOMPARE(shownRequest["printSet"].value("url", std::string()), demoOrigin);
        QCOMPARE(shownRequest["printData"][0].value("uiObjName", std::string()),
                 std::string("Goods"));
        // With an empty answer the dock was shut down before the page loaded, so there is nothing
        // received to compare.
        if (!answer.isEmpty()) {
            std::lock_guard lock(receivedMutex);
            QVERIFY2(received.startsWith("data="), received.constData());
            // Skips the five characters of "data=" and decodes the rest: "data=%7B%22a%22%3A1%7D"
            // becomes {"a":1}. A "+" is not turned into a space here, so the page has to send
            // spaces as %20.
            const QByteArray sent = QByteArray::fromPercentEncoding(received.mid(5));
            // ordered_json keeps the order of members and compares it too, so both sides have to
            // list them alike.
            QVERIFY2(Json::parse(sent.toStdString(), nullptr, false) == shownRequest,
                     sent.constData());
        }
    }
};

// Needs only a QCoreApplication, so the tests run without a display. The moc file included below
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDemoServer)
#include "tst_demoserver.moc"
