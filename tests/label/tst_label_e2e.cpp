// The whole road with real programs: a POST to "/lblprint" of the real Ferrovane, which
// loads the real Tagwright.so, fetches the format from the real demoserver and prints to
// the CUPS file queue "PDFFile".
#include "common/IniFile.h"
#include "common/NarrowCodePage.h"
#include "tests/support/DemoServerProcess.h"
#include "tests/support/FanOutVariables.h"
#include "tests/support/HostProcess.h"
#include "tests/support/HttpProbe.h"
#include "tests/support/LabelRequest.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PdfFileQueue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <memory>

using Json = nlohmann::ordered_json;

// DemoLabels starts the demo server with this token and request() sends the same one, so the two
// match by default. It has to stay a distinctive string, because failures() searches the error log
// and the answer for it to show that it does not leak.
static const char* const Token = "e2e-Token-7";
// Compared as raw UTF-8 bytes, so the key order and the lack of spaces count as much as the
// wording. The browser test expects the same text on the page.
static const QByteArray SuccessBody =
    QStringLiteral("{\"message\":\"标签打印格式设置完成！\",\"status\":200}").toUtf8();

// The real demoserver over a folder holding the test label "e2e" and "badfield", whose
// memo names a field the data does not have.
namespace {

// Under AddressSanitizer the dock's memory and time are the checker's, not the engine's:
// the figures below are only held against the bounds in the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool CheckedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature where GCC defines a macro. The call sits in
// its own nested #if because a preprocessor without __has_feature could not parse it in the #elif
// line.
constexpr bool CheckedBuild = true;
#else
constexpr bool CheckedBuild = false;
#endif
#else
constexpr bool CheckedBuild = false;
#endif

// A line of /proc/<pid>/status in kB ("VmHWM:" the peak, "VmRSS:" now); -1 when unknown.
qint64 processMemoryKb(qint64 pid, const char* key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The file is taken in one read, since files under /proc report a size of zero and cannot be
    // walked by size. With the key "VmHWM:" a line such as "VmHWM:   123456 kB" loses the key, is
    // trimmed to "123456 kB" and gives 123456. The colon in the key keeps it from matching a
    // longer name.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// Fills a temporary folder with formats and runs a demo server over it for as long as the object
// lives. The tests that need a business server with good labels each make their own, so nothing
// carries over from one to the next.
class DemoLabels
{
public:
    explicit DemoLabels(int copies)
    {
        QFile::copy(QStringLiteral(FERROVANE_TEST_DATA_DIR "/items50x30.fr3"),
                    m_dir.filePath(QStringLiteral("e2e.fr3")));
        // The source format is opened a second time to make the altered copy. In the file the
        // quotes around a field name are written as &#34; inside an XML attribute, so the
        // replacement has to look for that escaped form and not for plain quotes.
        QFile format(QStringLiteral(FERROVANE_TEST_DATA_DIR "/items50x30.fr3"));
        QFile badField(m_dir.filePath(QStringLiteral("badfield.fr3")));
        if (format.open(QIODevice::ReadOnly) && badField.open(QIODevice::WriteOnly))
            badField.write(format.readAll().replace("&#34;Name&#34;", "&#34;NoSuchField&#34;"));
        // Closing writes the buffered bytes out. Both files written here must be complete on disk
        // before the server below can read them.
        badField.close();
        // Holds the number of copies as decimal text beside the format of the same base name.
        // printsThroughTheGateway() asks for 3 and later looks for three pages.
        QFile copiesFile(m_dir.filePath(QStringLiteral("e2e.copies")));
        if (copiesFile.open(QIODevice::WriteOnly))
            copiesFile.write(QByteArray::number(copies));
        copiesFile.close();
        // Created last, when the folder is complete.
        m_server = std::make_unique<DemoServerProcess>(
            QStringLiteral(DEMOSERVER_PATH),
            QStringList{"--labels", m_dir.path(), "--token", Token});
    }
    // Empty when the server has no port, which is how the tests notice that it did not come up.
    // Otherwise it is the address without a path, to which request() adds "/update/app".
    QString base() const { return m_server->port() ? m_server->base() : QString(); }

private:
    // The order of these two members matters: they are destroyed in reverse, so the server goes
    // first and the folder it reads from is removed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<DemoServerProcess> m_server;
};

// Each test writes the settings, starts its own host process, posts a form and then judges the
// result from outside: the answer, the settings file, the error log, the message boxes and
// sometimes the printer. Because the host is a separate process, the helpers below read its files
// afresh on each call. The functions ending in _data supply the rows for the test of the same
// name, and each row runs with a new host.
class TestLabelEndToEnd : public QObject
{
    Q_OBJECT

private:
    // Builds a complete valid request that the tests then damage or alter one key at a time. The
    // marker becomes the item name, so it can be found in the printed text. The host is given as
    // base + "/update/app", and a successful run is expected to record it without the last part,
    // as base + "/update/".
    static Json request(const QString& base, const QString& marker)
    {
        return LabelRequest{.labelId = "e2e",
                            .version = "1",
                            .token = Token,
                            .mode = "0",
                            .host = (base + QStringLiteral("/update/app")).toStdString(),
                            .itemName = marker.toStdString(),
                            .itemPrice = "10010.01",
                            .shopVariable = "ShopName",
                            .shopValue = "E2E"}
            .json();
    }
    // The JSON is percent-encoded because it travels as the value of one form field, where a bare
    // "&" or "+" would be read as form syntax. An empty array still sends the field, as "data=".
    static HttpAnswer post(int port, const QByteArray& json)
    {
        return HttpProbe::Send(
            port, HttpProbe::Request("POST", "/lblprint", "data=" + QUrl::toPercentEncoding(json)),
            60000);
    }
    // The default tells a key that was not written from one written with an empty value. The
    // failure rows need both: "bad JSON" expects "<missing>" while "empty object" expects an empty
    // string.
    static QString setting(HostProcess& host, const QString& section, const QString& key)
    {
        return IniFile(host.filePath(QStringLiteral("Ferrovane.ini")))
            .readString(section, key, QStringLiteral("<missing>"));
    }
    // Gives the positions in the order they stand in the log, so comparing the list checks the
    // number and the sequence of the records at once. A log file that does not exist yields an
    // empty list, which is what the tests for a clean run look for.
    static QStringList logPositions(HostProcess& host, QString* log = nullptr)
    {
        QFile f(host.filePath(QStringLiteral("FerrovaneError.Log")));
        const QString text =
            f.open(QIODevice::ReadOnly) ? NarrowCodePage::decode(f.readAll()) : QString();
        // Set even when there is no log file, so that a caller's string does not keep text from an
        // earlier call.
        if (log)
            *log = text;
        QStringList positions;
        // Only the pair "\r\n" ends a line here. The reason text has a lone "\r" inside it, which
        // failures() searches for, and that must not split the record.
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            // The prefix is three characters long, the colon being a single full-width one, so
            // mid(3) turns "位置：LoadReport:" into "LoadReport:".
            if (line.startsWith(QStringLiteral("位置：")))
                positions << line.mid(3);
        }
        return positions;
    }
    // The text ends inside the [Setting] section on purpose: callers append further keys, such as
    // PrintJobWaitSeconds, and these land in that section. A new section added at the end here
    // would capture them.
    static QByteArray settings(int port, const QString& printer)
    {
        return "[LocalServer]\r\nPrintPort=" + QByteArray::number(port) +
               "\r\n[Setting]\r\nSelectLblPrinter=0\r\nLblPrinterName=" + printer.toUtf8() + "\r\n";
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() makes Qt Test skip all the test functions, so no test runs
        // without the programs.
        if (!QFile::exists(QStringLiteral(FERROVANE_DIST_DIR "/Ferrovane")) ||
            !QFile::exists(QStringLiteral(FERROVANE_DIST_DIR "/Tagwright.so")))
            QSKIP("Ferrovane or Tagwright.so not built");
    }

    void printsThroughTheGateway()
    {
        if (QPrinterInfo::printerInfo(QStringLiteral("PDFFile")).isNull())
            QSKIP("CUPS queue PDFFile not installed");
        DemoLabels demo(3);
        QVERIFY(!demo.base().isEmpty());
        HostProcess host(QStringLiteral(FERROVANE_DIST_DIR), {QStringLiteral("Tagwright.so")});
        host.writeSettings(settings(host.port(), QStringLiteral("PDFFile")));
        QVERIFY(host.start());

        // The queue may hold output of other runs, so the item name is made unique: "E" and the
        // first ten of the 32 hex digits of a random UUID.
        const QString marker =
            QStringLiteral("E") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        Json req = request(demo.base(), marker);
        // "printSet"."url" wins over "host", whose server is dead.
        req["host"] = "http://127.0.0.1:1/dead/app";
        req["printSet"] = {{"url", demo.base().toStdString()}};
        const HttpAnswer answer = post(host.port(), QByteArray::fromStdString(req.dump()));
        QVERIFY(answer.ok);
        QCOMPARE(answer.status, 200);
        // Byte for byte what pages have always been told on success.
        QCOMPARE(answer.body, SuccessBody);

        const QString output = PdfFileQueue::waitForOutput(marker);
        QVERIFY2(!output.isEmpty(), "the label did not reach the PDFFile queue");
        // The word boundary keeps a count such as 30 from passing as 3. Three pages come from the
        // three copies given to DemoLabels.
        QVERIFY2(output.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))),
                 qPrintable(output));
        // The page size in points: 50 mm / 25.4 * 72 = 141.73 and 30 mm / 25.4 * 72 = 85.04. A
        // label scaled or placed on a default sheet would show other figures.
        QVERIFY2(output.contains(QStringLiteral("141.7")) &&
                     output.contains(QStringLiteral("85.0")),
                 qPrintable(output));
        QVERIFY(output.contains(QStringLiteral("Shop E2E")));
        // The price 10010.01 written out in Chinese capital numerals. The amount is chosen for its
        // inner zeros, which need a 零 both between 万 and 拾 and before the 分.
        QVERIFY2(output.contains(QStringLiteral("壹万零壹拾元零壹分")), qPrintable(output));
        QCOMPARE(setting(host, "Setting", "LblPrinterName"), QStringLiteral("PDFFile"));
        // The address remembered is the one from "host", even though the format was fetched from
        // the "printSet" address. Its last part, "app", is cut off.
        QCOMPARE(setting(host, "Update", "WebUrl"), QStringLiteral("http://127.0.0.1:1/dead/"));
        QVERIFY(logPositions(host).isEmpty());
        QVERIFY(host.messageBoxes().isEmpty());
    }

    // Each failure answers status 5000 with the reason in its message, and is logged.
    void failures_data()
    {
        // The kind only selects how failures() spoils the request; the remaining columns are what
        // must be seen afterwards.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("positions");
        // A null string means that the log text is not checked. An empty one, as in the "bad JSON"
        // row, is still checked and stands for a record whose marker is blank.
        QTest::addColumn<QString>("marker"); // of the "LoadReport:" record, when there is one
        QTest::addColumn<bool>("box");
        QTest::addColumn<QString>("message"); // in the answer, after the lead text
        QTest::addColumn<QString>("webUrl");  // "demo": the demo server's update address

        // The three sequences of log records, with the innermost place first. The longest is for
        // requests that reach no server at all, the middle one for failures while loading, and the
        // shortest for those where only the outermost level logs.
        const QStringList load{"LoadReport:", "DockPlugin.Execute"};
        const QStringList call{"Plugin通讯", "LoadReport:", "DockPlugin.Execute"};
        const QStringList act{"DockPlugin.Execute"};
        const QString noFormat = QStringLiteral("未能从业务服务器取得标签格式：");
        QTest::newRow("server down")
            << "down" << call << "1" << false << noFormat << "http://127.0.0.1:1/dead/";
        QTest::newRow("wrong token") << "token" << load << "1" << true
                                     << noFormat + QStringLiteral("访问令牌无效") << "demo";
        QTest::newRow("no printData") << "noData" << load << "2" << false << "请求缺少printData"
                                      << "demo";
        QTest::newRow("bad JSON") << "badJson" << load << "" << false << "请求不是有效的 JSON 对象"
                                  << "<missing>";
        QTest::newRow("blank body") << "blank" << act << QString() << false << "请求中没有数据"
                                    << "<missing>";
        // With no "host" in the request there is no server to ask, so this fails like the "server
        // down" row. The update address is written all the same, as an empty value.
        QTest::newRow("empty object") << "emptyObject" << call << "1" << false << noFormat << "";
        QTest::newRow("unknown label")
            << "unknownLabel" << act << QString() << false << "业务服务器上没有标签“nosuch”的格式"
            << "demo";
        QTest::newRow("engine error: unknown field")
            << "badField" << act << QString() << false << "准备标签时出错："
            << "demo";
    }

    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, positions);
        QFETCH(QString, marker);
        QFETCH(bool, box);
        QFETCH(QString, message);
        QFETCH(QString, webUrl);
        DemoLabels demo(1);
        HostProcess host(QStringLiteral(FERROVANE_DIST_DIR), {QStringLiteral("Tagwright.so")});
        // The name serves as a sentinel: it must still be in the settings file after the failed
        // request.
        host.writeSettings(settings(host.port(), QStringLiteral("KeepMe")));
        QVERIFY(host.start());

        Json req = request(demo.base(), QStringLiteral("x"));
        QByteArray body = QByteArray::fromStdString(req.dump());
        // The branches that alter the JSON use the comma operator: the left side changes req and
        // the right side hands the changed object to dump(). The others replace the body with text
        // that is not a full request.
        if (kind == QLatin1String("down"))
            body = QByteArray::fromStdString(
                (req["host"] = "http://127.0.0.1:1/dead/app", req).dump());
        else if (kind == QLatin1String("token"))
            body = QByteArray::fromStdString((req["token"] = "wrong", req).dump());
        else if (kind == QLatin1String("noData"))
            body = QByteArray::fromStdString((req.erase("printData"), req).dump());
        else if (kind == QLatin1String("badJson"))
            body = "{\"labelId\":";
        else if (kind == QLatin1String("blank"))
            body = "";
        else if (kind == QLatin1String("emptyObject"))
            body = "{}";
        else if (kind == QLatin1String("unknownLabel"))
            body = QByteArray::fromStdString((req["labelId"] = "nosuch", req).dump());
        else if (kind == QLatin1String("badField"))
            body = QByteArray::fromStdString((req["labelId"] = "badfield", req).dump());

        QElapsedTimer timer;
        timer.start();
        const HttpAnswer answer = post(host.port(), body);
        QVERIFY(answer.ok);
        QCOMPARE(answer.status, 200);
        // Nothing is expected to listen on port 1, so the connection should be refused at once.
        // The bound makes sure that the page is not left waiting.
        if (kind == QLatin1String("down"))
            QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        // The last argument turns exceptions off: a malformed answer becomes a discarded value,
        // which fails is_object() below and prints the body. The ordered JSON type keeps the keys
        // as sent, so begin() really is the first key of the text.
        const Json reply = Json::parse(answer.body.toStdString(), nullptr, false);
        QVERIFY2(reply.is_object() && reply.size() == 2 && reply.begin().key() == "message",
                 answer.body.constData());
        QCOMPARE(reply.value("status", 0), 5000);
        const QString text = QString::fromStdString(reply.value("message", std::string()));
        QVERIFY2(text.startsWith(QStringLiteral("执行插件[标签打印]错误：")) &&
                     text.contains(message),
                 qPrintable(text));

        QString log;
        QCOMPARE(logPositions(host, &log), positions);
        if (!marker.isNull())
            QVERIFY(log.contains(QStringLiteral("原因：\r   ") + marker + QStringLiteral("   ")));
        // The token may appear neither in the log nor in what the page is told, whatever went
        // wrong.
        QVERIFY(!log.contains(QString::fromLatin1(Token)));
        QVERIFY(!text.contains(QString::fromLatin1(Token)));
        QCOMPARE(!host.messageBoxes().isEmpty(), box);
        if (box)
            QVERIFY(host.messageBoxes().contains(QStringLiteral("访问令牌无效")));
        QCOMPARE(setting(host, "Setting", "LblPrinterName"), QStringLiteral("KeepMe"));
        // The table can only say "demo", because the demo server's port is not known until it
        // runs. The real address is put together here, with the "app" of the request's host
        // removed.
        QCOMPARE(setting(host, "Update", "WebUrl"), webUrl == QLatin1String("demo")
                                                        ? demo.base() + QStringLiteral("/update/")
                                                        : webUrl);
    }

    // The answer tells what the printer says: a paused printer, one refusing jobs, one whose
    // backend fails the job, a missing one (5000 with the reason, logged) and a slow one
    // (success, queued). The next print works once the printer is back.
    void printerStates_data()
    {
        QTest::addColumn<QString>("printer");
        // The two commands come as a pair and are run with the printer's name as their argument.
        // Rows where both are empty use a queue that behaves in the wanted way by itself, or one
        // that does not exist.
        QTest::addColumn<QString>("breakIt"); // command run on the printer before, or empty
        QTest::addColumn<QString>("mendIt");  // command that brings it back
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("paused") << "Switchable"
                                << "cupsdisable"
                                << "cupsenable" << 5000 << "打印机“Switchable”已暂停";
        QTest::newRow("not accepting")
            << "Switchable"
            << "cupsreject"
            << "cupsaccept" << 5000 << "打印机“Switchable”不接受打印任务";
        QTest::newRow("backend fails") << "Failing"
                                       << ""
                                       << "" << 5000 << "打印任务已中止（缺纸）：Out of labels";
        QTest::newRow("missing") << "NoSuchPrinter"
                                 << ""
                                 << "" << 5000 << "打印机“NoSuchPrinter”未安装";
        QTest::newRow("slow") << "Slow"
                              << ""
                              << "" << 200 << "标签已送往打印机“Slow”";
    }

    void printerStates()
    {
        QFETCH(QString, printer);
        QFETCH(QString, breakIt);
        QFETCH(QString, mendIt);
        QFETCH(int, status);
        QFETCH(QString, message);
        // All three queues are required for each row, including "missing", which uses none of
        // them. A machine without the test queues therefore skips the whole table.
        for (const char* queue : {"Switchable", "Failing", "Slow"}) {
            if (QPrinterInfo::printerInfo(QLatin1String(queue)).isNull())
                QSKIP("CUPS test queues not set up (tools/start-cups.sh)");
        }
        DemoLabels demo(1);
        QVERIFY(!demo.base().isEmpty());
        HostProcess host(QStringLiteral(FERROVANE_DIST_DIR), {QStringLiteral("Tagwright.so")});
        // The key is added to the [Setting] section that settings() leaves open. It keeps the wait
        // for the job's outcome short, so the "slow" row is answered while its job is still in the
        // queue.
        host.writeSettings(settings(host.port(), printer) + "PrintJobWaitSeconds=2\r\n");
        QVERIFY(host.start());
        if (!breakIt.isEmpty())
            QCOMPARE(QProcess::execute(breakIt, {printer}), 0);
        // QVERIFY and QCOMPARE return from the test function when they fail. The destructor then
        // brings the printer back, so one failed row does not leave it paused or rejecting for the
        // next ones.
        struct Mend
        {
            QString command, printer;
            ~Mend()
            {
                if (!command.isEmpty())
                    QProcess::execute(command, {printer});
            }
        } mend{mendIt, printer};

        const QByteArray body = QByteArray::fromStdString(request(demo.base(), "state").dump());
        QElapsedTimer timer;
        timer.start();
        const HttpAnswer answer = post(host.port(), body);
        QVERIFY(answer.ok);
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        const Json reply = Json::parse(answer.body.toStdString(), nullptr, false);
        QCOMPARE(reply.value("status", 0), status);
        const QString text = QString::fromStdString(reply.value("message", std::string()));
        QVERIFY2(text.contains(message), qPrintable(text));
        QString log;
        // The log must be empty exactly when the expected status is 200; a failure without a
        // record and a success with one both fail here.
        QCOMPARE(logPositions(host, &log).isEmpty(), status == 200);
        if (status != 200)
            QVERIFY2(log.contains(message), qPrintable(log));

        if (!mendIt.isEmpty()) {
            QCOMPARE(QProcess::execute(mendIt, {printer}), 0);
            // The printer was just mended with its exit code checked, so the destructor has
            // nothing left to run. The second print goes to the same host process, which shows
            // that it recovers without a restart.
            mend.command.clear();
            const HttpAnswer next = post(host.port(), body);
            QVERIFY(next.ok);
            QCOMPARE(next.body, SuccessBody);
        }
        // The slow job may still be queued after its answer. It is cancelled so that it does not
        // hold up the jobs of a later test.
        if (printer == QLatin1String("Slow"))
            QProcess::execute(QStringLiteral("cancel"), {QStringLiteral("-a"), printer});
    }

    // GET /printers lists the CI's queues with their states; another origin follows the
    // allowed-origins rule like every route.
    void printersRoute()
    {
        if (QPrinterInfo::printerInfo(QStringLiteral("Switchable")).isNull() ||
            QPrinterInfo::printerInfo(QStringLiteral("LabelZPL")).isNull())
            QSKIP("CUPS test queues not set up (tools/start-cups.sh)");
        HostProcess host(QStringLiteral(FERROVANE_DIST_DIR), {QStringLiteral("Tagwright.so")});
        // Written out in full because AllowedOrigins belongs to [LocalServer], and text appended
        // to settings() would fall into [Setting].
        host.writeSettings("[LocalServer]\r\nPrintPort=" + QByteArray::number(host.port()) +
                           "\r\nAllowedOrigins=http://127.0.0.1:8090\r\n[Setting]\r\n"
                           "LblPrinterName=LabelZPL\r\n");
        QVERIFY(host.start());
        // The Origin header is slipped in before the blank line that ends the headers: "\r\n\r\n"
        // becomes "\r\nOrigin: ...\r\n\r\n". An empty argument leaves the request as it is, like a
        // client that is not a browser page.
        const auto get = [&host](const QByteArray& origin) {
            QByteArray request = HttpProbe::Request("GET", "/printers");
            if (!origin.isEmpty())
                request.replace("\r\n\r\n", "\r\nOrigin: " + origin + "\r\n\r\n");
            return HttpProbe::Send(host.port(), request);
        };
        // Finds an entry by name in the "printers" array. The result is a copy, or a null value
        // when no entry has that name.
        const auto printer = [](const Json& list, const std::string& name) {
            for (const Json& item : list.value("printers", Json::array())) {
                if (item.value("name", std::string()) == name)
                    return item;
            }
            return Json();
        };

        // The queue is paused just for one request and enabled again before the first check on the
        // answer, since a failing check would leave the function with the printer still stopped.
        QCOMPARE(QProcess::execute(QStringLiteral("cupsdisable"), {QStringLiteral("Switchable")}),
                 0);
        HttpAnswer answer = get("http://127.0.0.1:8090");
        QProcess::execute(QStringLiteral("cupsenable"), {QStringLiteral("Switchable")});
        QVERIFY(answer.ok);
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.headers.value("content-type").startsWith("application/json"));
        QCOMPARE(answer.headers.value("access-control-allow-origin"), QByteArray("*"));
        Json list = Json::parse(answer.body.toStdString(), nullptr, false);
        QCOMPARE(list.value("status", 0), 200);
        QCOMPARE(list.value("rememberedPrinter", std::string()), std::string("LabelZPL"));
        Json paused = printer(list, "Switchable");
        QCOMPARE(paused.value("state", std::string()), std::string("stopped"));
        QVERIFY2(paused.value("stateText", std::string()).find("已暂停") != std::string::npos,
                 answer.body.constData());
        const Json zpl = printer(list, "LabelZPL");
        QCOMPARE(zpl.value("isRemembered", false), true);
        QCOMPARE(zpl.value("isLabelPrinter", false), true);
        QCOMPARE(zpl.value("acceptingJobs", false), true);
        QCOMPARE(zpl.value("resolutions", Json::array()).front().get<int>(), 203);
        QVERIFY(!zpl.value("media", Json::array()).empty());
        QCOMPARE(printer(list, "PDF").value("isDefault", false), true);

        // The same host reported this queue as stopped a moment ago, so "idle" now shows that the
        // state is asked for anew with each request. This request also covers the case without an
        // Origin header.
        answer = get(QByteArray());
        list = Json::parse(answer.body.toStdString(), nullptr, false);
        QCOMPARE(printer(list, "Switchable").value("state", std::string()), std::string("idle"));

        // An origin that is not in AllowedOrigins is refused, and the body must not give away the
        // names of the printers either.
        answer = get("http://evil.example");
        QVERIFY(answer.ok);
        QCOMPARE(answer.status, 403);
        QVERIFY(!answer.body.contains("Switchable"));
    }

    // A job that fails after the page was answered is logged with the label's name.
    void laterFailureIsLogged()
    {
        if (QPrinterInfo::printerInfo(QStringLiteral("Slow")).isNull())
            QSKIP("CUPS queue Slow not set up (tools/start-cups.sh)");
        DemoLabels demo(1);
        QVERIFY(!demo.base().isEmpty());
        HostProcess host(QStringLiteral(FERROVANE_DIST_DIR), {QStringLiteral("Tagwright.so")});
        // Nothing of an earlier test ahead of this job.
        QProcess::execute(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Slow")});
        // With a wait of one second the page is answered while the Slow queue still has the job,
        // which is the situation this test needs.
        host.writeSettings(settings(host.port(), QStringLiteral("Slow")) +
                           "PrintJobWaitSeconds=1\r\n");
        QVERIFY(host.start());
        const HttpAnswer answer =
            post(host.port(), QByteArray::fromStdString(request(demo.base(), "late").dump()));
        QVERIFY(answer.ok);
        const Json reply = Json::parse(answer.body.toStdString(), nullptr, false);
        QCOMPARE(reply.value("status", 0), 200);
        // The log has to be empty at this point. Otherwise the record found below could not be put
        // down to the cancelled job.
        QVERIFY(logPositions(host).isEmpty());

        QCOMPARE(QProcess::execute(QStringLiteral("cancel"),
                                   {QStringLiteral("-a"), QStringLiteral("Slow")}),
                 0);
        QString log;
        // The host learns of the cancelled job in its own time, so the log is polled up to 100
        // times at 100 ms, about ten seconds in all. The comparison below reads it once more and
        // reports what is there if nothing came.
        for (int i = 0; i < 100 && logPositions(host, &log).isEmpty(); ++i)
            QTest::qWait(100);
        QCOMPARE(logPositions(host, &log), QStringList{QStringLiteral("PrintJob")});
        QVERIFY2(log.contains(QStringLiteral("标签“e2e”打印失败")) &&
                     log.contains(QStringLiteral("打印任务已被取消")),
                 qPrintable(log));
    }

    // Formats a hostile business server may send: the host stays up, the page is told the
    // reason, which is logged, and the next request is served.
    void hostileFormats_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QStringList>("positions"); // of the log records
        QTest::addColumn<QString>("reason");        // in the answer and the error log
        // Stops in the middle of the RowCount value. Each row that uses it supplies the number,
        // the closing quote and the rest, for example "1\"/></TfrxReportPage></TfrxReport>".
        const QByteArray page = "<TfrxReportPage Name=\"Page1\"><TfrxMasterData "
                                "Name=\"MasterData1\" Height=\"20\" Width=\"200\" RowCount=\"";
        // Formats that are not well-formed XML fail while loading and leave two records. The
        // others load properly and fail only during preparation, which leaves one.
        const QStringList load{"LoadReport:", "DockPlugin.Execute"};
        const QStringList act{"DockPlugin.Execute"};
        QTest::newRow("end tag before the root")
            << QByteArray("</TfrxReport><TfrxReport/>") << load << "前没有开始标记";
        QTest::newRow("CDATA before the root")
            << QByteArray("<![CDATA[x]]><TfrxReport/>") << load << "CDATA段前没有开始标记";
        // The largest signed 32-bit number, so neither the loop nor the row counter could be
        // allowed to run to its end. The reason names the setting that sets the bound.
        QTest::newRow("RowCount") << "<TfrxReport>" + page +
                                         "2147483647\"/></TfrxReportPage></TfrxReport>"
                                  << act << "设置MaxRecordsPerBand";
        QTest::newRow("variables fanning out")
            << "<TfrxReport><Variables>" + fanOutVariables(60) + "</Variables>" + page +
                   "1\"><TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" "
                   "Text=\"[V0]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>"
            << act << "evaluation steps";
        QTest::newRow("runaway script loop")
            << "<TfrxReport ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#10;  "
               "repeat until False;&#10;end.\">" +
                   page + "1\"/></TfrxReportPage></TfrxReport>"
            << act
            << "main block: error in script at line 2, column 3: the repeat loop runs too long";
        // Small formats that grow inside the engine: each ends with its bound, quickly and
        // without taking the dock's memory.
        QByteArray doubling = "<item Name=\"V0\" Value=\"'" + QByteArray(64, 'x') + "'\"/>";
        // V0 has 64 characters and each further variable is twice the one before, so V14 has 64 *
        // 2^14 = 1048576. That is exactly the limit and still allowed. Only the memo, which
        // repeats it 1024 times, goes over, so the check on the expanded text is the one being
        // tested.
        for (int i = 1; i <= 14; ++i)
            doubling += QStringLiteral("<item Name=\"V%1\" Value=\"V%2 + V%2\"/>")
                            .arg(i)
                            .arg(i - 1)
                            .toUtf8();
        QTest::newRow("a doubled variable repeated in a memo")
            << "<TfrxReport><Variables>" + doubling + "</Variables>" + page +
                   "1\"><TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Text=\"" +
                   QByteArray("[V14]").repeated(1024) +
                   "\"/></TfrxMasterData></TfrxReportPage></TfrxReport>"
            << act << "Memo1: the expanded text would be longer than 1048576 characters";
        // Wraps a script in an otherwise harmless report. Quotes and line breaks are escaped for
        // the attribute; a raw line break would be read by XML as a space and change the line
        // numbers. Double quotes, "&" and "<" are not escaped, so the scripts passed in must not
        // contain them.
        const auto script = [&page](const QByteArray& text) {
            QByteArray escaped = text;
            escaped.replace("'", "&#39;").replace("\n", "&#10;");
            return "<TfrxReport ScriptLanguage=\"PascalScript\" ScriptText.Text=\"" + escaped +
                   "\">" + page + "1\"/></TfrxReportPage></TfrxReport>";
        };
        // Doubling one character 20 times gives 2^20 = 1048576, which is just within the limit.
        // The pattern then asks for that same argument 1024 times, so it is Format that has to
        // stop.
        QTest::newRow("Format repeating an argument")
            << script("var s: String; i: Integer;\nbegin\n s := 'x';\n"
                      " for i := 1 to 20 do s := s + s;\n s := Format('" +
                      QByteArray("%0:s").repeated(1024) + "', [s]);\nend.")
            << act << "the text would be longer than 1048576 characters";
        // The text is 2^20 quote characters, again just within the limit. QuotedStr doubles each
        // and adds one at both ends, which would make 2097154.
        QTest::newRow("QuotedStr doubling")
            << script("var s: String; i: Integer;\nbegin\n s := Chr(39);\n"
                      " for i := 1 to 20 do s := s + s;\n s := QuotedStr(s);\nend.")
            << act << "QuotedStr: the text would be longer than 1048576 characters";
        // No single text is too long here: each level of the endless recursion keeps its own text
        // of 2^20 characters. What stops it is the bound on all of them together, and the message
        // names the procedure.
        QTest::newRow("big texts on every level")
            << script("procedure P(n: Integer);\nvar s: String; i: Integer;\nbegin\n s := 'x';\n"
                      " for i := 1 to 20 do s := s + s;\n P(n + 1);\nend;\nbegin\n P(0);\nend.")
            << act << "together (64 MB) in P";
        // Rows of height zero never fill a page, so page breaks do not help and the memos would
        // pile up on one page. The bound on objects per page has to end it.
        QTest::newRow("a band without height")
            << QByteArray("<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxMasterData "
                          "Name=\"MasterData1\" Height=\"0\" Width=\"200\" RowCount=\"100000\">"
                          "<TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" "
                          "Text=\"[Line#]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>")
            << act << "（设置MaxObjectsPerPage）";
    }

    void hostileFormats()
    {
        QFETCH(QByteArray, format);
        QFETCH(QStringList, positions);
        QFETCH(QString, reason);
        // The business server's success envelope with one data row, which carries the format and
        // the number of copies. The server itself reports no error, so the failure has to come
        // from the format.
        Json reply{{"status", 200}, {"message", "ok"}};
        reply["data"] = Json::array({Json{{"PRNFORMAT", format.toStdString()}, {"COPIES", 1}}});
        const std::string replyText = reply.dump();
        LoopbackHttpServer business;
        // The pattern accepts any path before the ending, so the test does not depend on how the
        // address is built. The handler refers to replyText, which is declared before the server
        // and so outlives it.
        business.server().Post(R"(.*/system/executeplugin)",
                               [&replyText](const httplib::Request&, httplib::Response& res) {
                                   res.set_content(replyText, "application/json");
                               });
        QVERIFY(business.start());
        HostProcess host(QStringLiteral(FERROVANE_DIST_DIR), {QStringLiteral("Tagwright.so")});
        host.writeSettings(settings(host.port(), QStringLiteral("KeepMe")));
        QVERIFY(host.start());

        Json req = request(business.url(), QStringLiteral("x"));
        QElapsedTimer timer;
        timer.start();
        const HttpAnswer answer = post(host.port(), QByteArray::fromStdString(req.dump()));
        QVERIFY(answer.ok);
        QCOMPARE(answer.status, 200);
        // Well within the preparation's deadline, and far below the job's memory budget.
        const qint64 peakKb = processMemoryKb(host.process().processId(), "VmHWM:");
        // The peak covers the host's whole life up to this point, start-up included. 512 * 1024 kB
        // is 512 MB.
        if (!CheckedBuild) {
            QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
            QVERIFY2(peakKb < 512 * 1024, qPrintable(QString::number(peakKb)));
        }
        const Json told = Json::parse(answer.body.toStdString(), nullptr, false);
        QCOMPARE(told.value("status", 0), 5000);
        QVERIFY2(QString::fromStdString(told.value("message", std::string())).contains(reason),
                 answer.body.constData());
        QString log;
        QCOMPARE(logPositions(host, &log), positions);
        QVERIFY2(log.contains(reason), qPrintable(log));
        QVERIFY2(host.messageBoxes().isEmpty(), qPrintable(host.messageBoxes()));

        // The same format is sent again to the same process. It must be turned down in the same
        // orderly way, which would not work if the first job had left the engine stuck or the
        // process dead.
        const HttpAnswer next = post(host.port(), QByteArray::fromStdString(req.dump()));
        QVERIFY(next.ok);
        QCOMPARE(next.status, 200);
        QCOMPARE(Json::parse(next.body.toStdString()).value("status", 0), 5000);
        QCOMPARE(host.process().state(), QProcess::Running);
        // The jobs' memory went back: the dock waits near its idle size.
        const qint64 residentKb = processMemoryKb(host.process().processId(), "VmRSS:");
        qInfo("peak %lld kB, resident after the jobs %lld kB", peakKb, residentKb);
        if (!CheckedBuild)
            QVERIFY2(residentKb < 256 * 1024, qPrintable(QString::number(residentKb)));
    }

    // A body of white space only counts as no data. The settings file is compared byte for byte,
    // so neither the start of the host nor the refused request may rewrite it, not even with equal
    // values.
    void blankRequestTouchesNothing()
    {
        HostProcess host(QStringLiteral(FERROVANE_DIST_DIR), {QStringLiteral("Tagwright.so")});
        const QByteArray ini = settings(host.port(), QStringLiteral("KeepMe"));
        host.writeSettings(ini);
        QVERIFY(host.start());
        const HttpAnswer answer = post(host.port(), " \r\n ");
        QVERIFY(answer.ok);
        QCOMPARE(answer.status, 200);
        QCOMPARE(Json::parse(answer.body.toStdString()).value("status", 0), 5000);
        QFile file(host.filePath(QStringLiteral("Ferrovane.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), ini);
        QCOMPARE(logPositions(host), QStringList({"DockPlugin.Execute"}));
    }
    // A real browser on a page of another loopback origin posts the form to the gateway and
    // reads the answer: the gateway's cross-origin headers work for a real client, and the
    // page can tell a success from a failure.
    void realBrowserCrossOrigin_data()
    {
        // The success row uses a mode that prints nothing, so no printer is needed. The failing
        // row is refused while the format is fetched, before printing matters.
        QTest::addColumn<QString>("labelId");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("answer");
        QTest::newRow("success") << "e2e"
                                 << "3" << QString::fromUtf8(SuccessBody);
        QTest::newRow("unknown label")
            << "nosuch"
            << "0"
            << QStringLiteral("{\"message\":\"执行插件[标签打印]错误：业务服务器上没有标签“nosuch”"
                              "的格式。\",\"status\":5000}");
    }

    void realBrowserCrossOrigin()
    {
        QFETCH(QString, labelId);
        QFETCH(QString, mode);
        QFETCH(QString, answer);
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            QSKIP("chromium not installed");
        DemoLabels demo(1);
        HostProcess host(QStringLiteral(FERROVANE_DIST_DIR), {QStringLiteral("Tagwright.so")});
        host.writeSettings(settings(host.port(), QStringLiteral("KeepMe")));
        QVERIFY(host.start());

        Json req = request(demo.base(), QStringLiteral("browser"));
        req["labelId"] = labelId.toStdString();
        req["mode"] = mode.toStdString(); // "3": fetch and bind, print nothing
        // The request is dumped twice: the first dump gives the JSON text, the second turns that
        // text into a quoted and escaped string that JavaScript can read, so {"a":1} becomes
        // "{\"a\":1}". The page writes "ANSWER" with status and body only if the browser lets it
        // read the reply; a blocked cross-origin answer ends in the catch as "ERROR".
        const std::string page =
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>"
            "<pre id=\"out\">pending</pre><script>\n"
            "const data = " +
            Json(req.dump()).dump() +
            ";\n"
            "fetch('http://127.0.0.1:" +
            std::to_string(host.port()) +
            "/lblprint', {method: 'POST',"
            " headers: {'Content-Type': 'application/x-www-form-urlencoded'},"
            " body: 'data=' + encodeURIComponent(data)})\n"
            " .then(r => r.text().then(t => { document.getElementById('out').textContent ="
            " 'ANSWER ' + r.status + ' ' + t; }))\n"
            " .catch(e => { document.getElementById('out').textContent = 'ERROR ' + e; });\n"
            "</script></body></html>";
        // Serves the page from a port of its own. A different port is a different origin, which is
        // what makes the browser apply its cross-origin rules.
        LoopbackHttpServer pageServer;
        pageServer.server().Get("/page.html",
                                [&page](const httplib::Request&, httplib::Response& res) {
                                    res.set_content(page, "text/html; charset=utf-8");
                                });
        QVERIFY(pageServer.start());

        // A throwaway profile keeps the run apart from any browser settings of the user. It is
        // declared before the process, so the folder is removed only after the process object is
        // gone.
        QTemporaryDir profile;
        QProcess browser;
        // --dump-dom prints the document once the page has settled, and the virtual time budget
        // gives the fetch time to finish first. Without it the output could still read "pending".
        browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                                 "--no-first-run", "--disable-background-networking",
                                 "--disable-component-update", "--disable-sync",
                                 "--user-data-dir=" + profile.path(), "--virtual-time-budget=20000",
                                 "--dump-dom", pageServer.url(QStringLiteral("/page.html"))});
        // A browser that hangs is killed before the check, because the failing QVERIFY leaves the
        // function at once.
        const bool finished = browser.waitForFinished(90000);
        if (!finished)
            browser.kill();
        QVERIFY(finished);
        const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
        QVERIFY2(dom.contains(QStringLiteral("ANSWER 200 ") + answer), qPrintable(dom));
        // The plug-in really ran: it recorded the request's host as the update address.
        QCOMPARE(setting(host, "Update", "WebUrl"), demo.base() + QStringLiteral("/update/"));
        // The log is empty only for the mode "3" row; the unknown label must have been recorded as
        // well as answered.
        QCOMPARE(logPositions(host).isEmpty(), mode == QLatin1String("3"));
    }
};

// The test itself needs only an event loop and no windows; message boxes are shown by the host
// process and read through HostProcess. The .moc file is included because the class with Q_OBJECT
// is defined in this source file.
QTEST_GUILESS_MAIN(TestLabelEndToEnd)
#include "tst_label_e2e.moc"
