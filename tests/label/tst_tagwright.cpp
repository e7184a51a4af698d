/*
 * Drives the label plug-in as a web page would: a JSON request goes in, a JSON answer comes out,
 * and the tests then check what else changed. The business server is a fake that gives out label
 * formats and records the calls it gets, while settings and log go to a temporary folder. Message
 * boxes and modal windows are answered by helpers, so a run needs no person. Real prints go to a
 * CUPS queue whose PDF output is read back as text, and those tests skip when the queue is absent.
 * Tests share the folder, the server and the box recorder, which init() resets first.
 */
#include "common/IniFile.h"
#include "common/NarrowCodePage.h"
#include "common/TUSystem.h"
#include "plugins/label/TLabelFormatSaver.h"
#include "plugins/label/TTagwright.h"
#include "report/core/TfrxReport.h"
#include "report/designer/DesignerWindow.h"
#include "tests/support/FakeBusinessServer.h"
#include "tests/support/LabelRequest.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PdfFileQueue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <cups/cups.h>

#include <functional>
#include <memory>

using Json = nlohmann::ordered_json;

// QCOMPARE cannot take JSON values; their compact texts compare instead.
#define COMPARE_JSON(actual, expected)                                                             \
    QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

// Most tests follow one path: writeSettings() and answerFormat() prepare the ground, request()
// builds the page's JSON, execute() runs the plug-in, and the answer, the settings, the log and
// the recorded calls are compared. Tables come from the _data methods, which Qt Test calls after
// initTestCase() but before init(), so they may use m_format and m_server but cannot rely on
// settings or answers they set up themselves.
class TestTagwright : public QObject
{
    Q_OBJECT

private:
    // Takes the place of the application folder, so the settings and log the plug-in writes land
    // here and go away with the test object.
    QTemporaryDir m_dir;
    // The recorded calls start anew with answer(): saveUploads() fetches a format, sets a new
    // answer, saves twice and counts two calls.
    FakeBusinessServer m_server;
    MessageBoxRecorder m_boxes; // answers boxes for the whole run
    // The sample format, read once in initTestCase() and shared by the tests. One that needs a
    // changed format works on a copy.
    QByteArray m_format;

    // The business server answers with a format reply holding PRNFORMAT and COPIES.
    void answerFormat(const Json& format, const Json& copies)
    {
        // Both arguments are JSON values, not text and int, so a test can send COPIES as 3 or "3",
        // or PRNFORMAT as null.
        Json reply{{"status", 200}, {"message", "ok"}};
        // The reply's data is an array with one record, even for a single label.
        reply["data"] = Json::array({Json{{"PRNFORMAT", format}, {"COPIES", copies}}});
        m_server.answer(reply.dump());
    }
    QString iniPath() const { return m_dir.path() + QStringLiteral("/Ferrovane.ini"); }
    QString logPath() const { return m_dir.path() + QStringLiteral("/FerrovaneError.Log"); }
    QString setting(const QString& section, const QString& key) const
    {
        // The file is opened afresh for each read, so the value comes from disk. The default text
        // keeps an absent key apart from one stored empty, a difference printDialog() and
        // failures() depend on.
        return IniFile(iniPath()).readString(section, key, QStringLiteral("<missing>"));
    }
    QString readLog() const
    {
        // A log that does not exist reads as empty text, so logPositions() then gives an empty
        // list and not an error. The bytes are in the narrow code page, not UTF-8, hence the
        // decoding.
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? NarrowCodePage::decode(f.readAll()) : QString();
    }
    // Positions of the log records in order.
    QStringList logPositions() const
    {
        QStringList positions;
        // Records break their lines with CR LF. A lone CR inside the reason line does not split
        // it, so each record gives one position line.
        for (const QString& line : readLog().split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QStringLiteral("位置：")))
                positions << line.mid(3);
        }
        return positions;
    }

    // The mode is a JSON value because its type matters to the tests: text "1" and number 1 both
    // mean preview, while text " 0" does not mean print. The price 100.05 and the apostrophe in
    // the shop name are picked up again in printsToNamedPrinter().
    Json request(const Json& mode, const QString& name = QStringLiteral("Item")) const
    {
        return LabelRequest{.labelId = "items50x30",
                            .version = "3",
                            .token = "tok-Secret",
                            .mode = mode,
                            .host = m_server.base(QStringLiteral("/erp/app")).toStdString(),
                            .itemName = name.toStdString(),
                            .itemPrice = 100.05,
                            .shopVariable = "shopname",
                            .shopValue = "O'Brien"}
            .json();
    }
    // Serialises the request first, so the plug-in gets text here as well and does its own
    // parsing.
    static Json execute(const Json& req) { return execute(QString::fromStdString(req.dump())); }
    static Json execute(const QString& text)
    {
        // A new plug-in for each call means that nothing carries over in memory; what one call
        // leaves for the next must be in the settings file. An answer that is not JSON makes parse
        // throw, which fails the test.
        TTagwright plugin;
        return Json::parse(plugin.Execute(text).toStdString());
    }
    // The key order counts: ordered_json keeps the order of insertion and COMPARE_JSON compares
    // dumped texts, so an answer with message before status would not match. It has no
    // printerName, which tells a preview's answer from a print's.
    static Json success() { return Json{{"status", 200}, {"message", "标签打印格式设置完成！"}}; }
    // A failure answer: status 5000 and a message that names what went wrong after the
    // plug-in's lead text.
    static void verifyFailure(const Json& result, const QString& reason)
    {
        // Exactly two keys, so a failure that also carried a printerName would be caught. A failed
        // check here returns from this helper alone: the test counts as failed, but its remaining
        // lines still run.
        QCOMPARE(result.size(), size_t(2));
        QCOMPARE(result.value("status", 0), 5000);
        const QString message = QString::fromStdString(result.value("message", std::string()));
        QVERIFY2(message.startsWith(TTagwright::FailureLead), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }
    void writeSettings(const QString& select, const QString& printer)
    {
        // Starting from no file drops what earlier lines of a test wrote. A test that needs
        // [Report] or [Update] keys must therefore write them after this call.
        QFile::remove(iniPath());
        IniFile ini(iniPath());
        // With "0" a remembered printer is used without asking; with "1" the print dialog opens
        // even though a printer is remembered.
        ini.writeString(QStringLiteral("Setting"), QStringLiteral("SelectLblPrinter"), select);
        ini.writeString(QStringLiteral("Setting"), QStringLiteral("LblPrinterName"), printer);
    }
    // An unknown name gives a null printer info. Tests that print for real call this first and
    // skip when the queue is missing.
    static bool hasQueue(const QString& name) { return !QPrinterInfo::printerInfo(name).isNull(); }

    // Titles of the printer's jobs, done or not, that start with prefix.
    static QStringList jobTitles(const QString& printer, const QString& prefix)
    {
        cups_job_t* jobs = nullptr;
        // The 0 asks for the jobs of all users, not just the caller's, and the last argument
        // includes jobs already completed, since a file queue may finish before this looks.
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.toUtf8().constData(), 0,
                                       CUPS_WHICHJOBS_ALL);
        QStringList titles;
        for (int i = 0; i < count; ++i) {
            // fromUtf8 makes a copy, so the titles stay valid after cupsFreeJobs() releases the
            // job list.
            const QString title = QString::fromUtf8(jobs[i].title);
            if (title.startsWith(prefix))
                titles << title;
        }
        cupsFreeJobs(count, jobs);
        return titles;
    }
    // The file queue's output once its jobs are done, when it holds marker; pages from pdfinfo.
    static QString fileQueueText(const QString& marker, int* pages)
    {
        const QString out = PdfFileQueue::waitForOutput(marker);
        // Without a "Pages:" line the count becomes -1, which matches no expected count, so
        // missing output cannot pass as a correct page number.
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
        *pages = m.hasMatch() ? m.captured(1).toInt() : -1;
        return out;
    }

private slots:
    void initTestCase()
    {
        // Must come before the first plug-in call, because iniPath() and logPath() point into
        // m_dir and the tests look for the plug-in's files there.
        TUSystem::OverrideAppPathForTesting(m_dir.path());
        // The macro must be a string literal: it is joined to the file name at compile time,
        // inside QStringLiteral.
        QFile format(QStringLiteral(FERROVANE_TEST_DATA_DIR "/items50x30.fr3"));
        QVERIFY(format.open(QIODevice::ReadOnly));
        m_format = format.readAll();
    }
    void cleanupTestCase() { TUSystem::OverrideAppPathForTesting(QString()); }
    void init()
    {
        // Runs before each data row, not just each test function. Without the removals, checks
        // such as "no log file exists" or "WebUrl is <missing>" would see what the previous row
        // left behind.
        QFile::remove(iniPath());
        QFile::remove(logPath());
        m_boxes.clear();
        // The default answer is the sample format with one copy. A test that needs another answer
        // sets it later, which replaces this one.
        answerFormat(m_format.toStdString(), 1);
    }

    // JSON values as the server might send them in COPIES, with the count they turn into. Whole
    // numbers count whether sent as number or text; what cannot be read as a count gives 0.
    void copies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("copies");
        QTest::newRow("number") << QByteArray("3") << 3;
        QTest::newRow("text") << QByteArray("\"3\"") << 3;
        QTest::newRow("negative") << QByteArray("-2") << -2;
        // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where the usual rounding
        // up would give 3 and 4. The row with 2.6 shows that other fractions go to the nearest
        // number.
        QTest::newRow("2.5 ties to even") << QByteArray("2.5") << 2;
        QTest::newRow("3.5 ties to even") << QByteArray("3.5") << 4;
        QTest::newRow("2.6") << QByteArray("2.6") << 3;
        // Rounding applies to JSON numbers alone. The same 2.5 sent as text is not a whole number
        // and gives 0, not 2.
        QTest::newRow("fraction as text") << QByteArray("\"2.5\"") << 0;
        QTest::newRow("words") << QByteArray("\"three\"") << 0;
        QTest::newRow("empty text") << QByteArray("\"\"") << 0;
        QTest::newRow("null") << QByteArray("null") << 0;
        QTest::newRow("boolean") << QByteArray("true") << 0;
        QTest::newRow("object") << QByteArray("{}") << 0;
        // 4294967299 is 2^32 + 3, so cutting it to its low 32 bits leaves 3.
        QTest::newRow("low 32 bits") << QByteArray("4294967299") << 3;
        // 2147483648 is 2^31, whose low 32 bits read as a signed int are the smallest int. It is
        // written as a subtraction because 2147483648 itself does not fit an int literal.
        QTest::newRow("low 32 bits negative") << QByteArray("2147483648") << -2147483647 - 1;
        // The parser holds this as a floating-point number. It is beyond what a 64-bit integer can
        // take, so the result is 0 and not the low bits of something.
        QTest::newRow("too big for 64 bits") << QByteArray("1e300") << 0;
    }

    void copies()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, copies);
        // Parsing the text, and not building the value in C++, lets the JSON library choose
        // between integer and floating point as it does for a real reply.
        QCOMPARE(TTagwright::CopiesFrom(Json::parse(json.toStdString())), copies);
    }

    // The update address is the page's host up to and including its last slash: ".../app/main"
    // becomes ".../app/", and an address that ends in a slash stays whole. Without a slash nothing
    // remains.
    void updateAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("webUrl");
        QTest::newRow("last segment dropped") << "http://erp.local/app/main"
                                              << "http://erp.local/app/";
        QTest::newRow("trailing slash kept") << "http://erp.local/app/"
                                             << "http://erp.local/app/";
        QTest::newRow("no slash") << "erp.local"
                                  << "";
        QTest::newRow("missing host") << ""
                                      << "";
    }

    void updateAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, webUrl);
        QCOMPARE(TTagwright::UpdateAddress(host), webUrl);
    }

    // Nothing to do is no success: the page learns that nothing was printed.
    void blankRequestFailsAndTouchesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        // Control characters count as blank too, so this text gets the blank-request answer and
        // not the one for bad JSON.
        QTest::newRow("spaces and control characters") << " \r\n\t \x01 ";
    }

    void blankRequestFailsAndTouchesNothing()
    {
        QFETCH(QString, text);
        verifyFailure(execute(text), TTagwright::BlankRequestMessage);
        QVERIFY(!QFile::exists(iniPath()));
        // One record from Execute and none from LoadReport: a blank request is turned away before
        // loading starts, unlike the bad JSON in failures().
        QCOMPARE(logPositions(), QStringList({"DockPlugin.Execute"}));
        QVERIFY(m_server.calls().empty());
        QVERIFY(m_boxes.texts().isEmpty());
    }

    // Each row breaks one stage of loading. The marker is the text that the LoadReport record
    // carries for that stage: empty while the request cannot be read, "1" for a bad server reply,
    // "2" for bad printData, and "JsonToClientDataSet" for a format or dataset that cannot be
    // built. WebUrl is written in the rows where the request could be read, even if a later stage
    // fails.
    void failures_data()
    {
        QTest::addColumn<QString>("requestText");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QStringList>("positions");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("webUrlWritten");
        QTest::addColumn<QString>("reason"); // in the answer's message

        const QString noFormat = QStringLiteral("未能从业务服务器取得标签格式：");
        // Records run from the innermost place outwards, so the loading step logs before Execute.
        const QStringList loadFailure{"LoadReport:", "DockPlugin.Execute"};
        // Used where the reply itself is unusable, such as HTML or JSON nested too deep. A
        // readable reply that merely reports an error or lacks data adds no record for the call.
        const QStringList callFailure{"Plugin通讯", "LoadReport:", "DockPlugin.Execute"};
        Json good = request("0");
        const QString goodText = QString::fromStdString(good.dump());
        // Built by hand as raw bytes because init() replaces the server's answer before each row,
        // so failures() has to set it again from the table.
        const QByteArray format =
            Json{
                {"status", 200},
                {"data", Json::array({Json{{"PRNFORMAT", m_format.toStdString()}, {"COPIES", 1}}})}}
                .dump()
                .c_str();

        QTest::newRow("bad JSON") << "{\"labelId\": oops" << format << "" << loadFailure << 0
                                  << false << "请求不是有效的 JSON 对象";
        // This is valid JSON, yet it fails like the broken text above, since the request must be
        // an object.
        QTest::newRow("JSON array")
            << "[1,2]" << format << "" << loadFailure << 0 << false << "请求不是有效的 JSON 对象";

        // Nested 100000 deep, in the request and in the server's answer: a clear failure.
        const std::string deep = std::string(100000, '[') + std::string(100000, ']');
        // The object is closed by hand after the brackets, so the text is well formed and only its
        // depth can make it fail.
        QTest::newRow("request nested too deep")
            << QString::fromStdString(R"({"labelId":"x","printData":)" + deep + "}") << format << ""
            << loadFailure << 0 << false << "JSON 嵌套超过";
        QTest::newRow("answer nested too deep")
            << goodText << QByteArray::fromStdString(R"({"status":200,"data":)" + deep + "}") << "1"
            << callFailure << 0 << true << noFormat;

        // A copy, so that the rows after this one still start from the complete request.
        Json noData = good;
        noData.erase("printData");
        QTest::newRow("no printData") << QString::fromStdString(noData.dump()) << format << "2"
                                      << loadFailure << 0 << true << "请求缺少printData";
        Json notArray = good;
        notArray["printData"] = "x";
        QTest::newRow("printData not an array")
            << QString::fromStdString(notArray.dump()) << format << "2" << loadFailure << 0 << true
            << "printData不是数组";

        // The one row that expects a message box. The server's own message must also follow the
        // lead text in the answer to the page.
        QTest::newRow("server answers 401")
            << goodText << QByteArray(R"({"status":401,"message":"令牌过期"})") << "1"
            << loadFailure << 1 << true << noFormat + QStringLiteral("令牌过期");
        QTest::newRow("HTML error page")
            << goodText << QByteArray("<html><body>Bad gateway</body></html>") << "1" << callFailure
            << 0 << true << noFormat;
        QTest::newRow("reply without data")
            << goodText << QByteArray(R"({"status":200,"message":"ok"})") << "1" << loadFailure << 0
            << true << noFormat;
        // The reply is good JSON and only the format inside it is cut off in the middle of a tag,
        // so the engine's parser supplies the reason.
        QTest::newRow("format the engine cannot load")
            << goodText
            << QByteArray(Json{{"status", 200},
                               {"data", Json::array({Json{{"PRNFORMAT", "<TfrxReport><broken"},
                                                          {"COPIES", 1}}})}}
                              .dump()
                              .c_str())
            << "JsonToClientDataSet" << loadFailure << 0 << true << "元素“broken”未结束";
        // The width of a field must be a whole number. Text in its place fails while the dataset
        // is built, and the reason quotes the bad value.
        Json badWidth = good;
        badWidth["printData"][0]["fieldList"][0]["dataWidth"] = "wide";
        QTest::newRow("dataset failure")
            << QString::fromStdString(badWidth.dump()) << format << "JsonToClientDataSet"
            << loadFailure << 0 << true << "'wide'不是有效的整数";
    }

    void failures()
    {
        QFETCH(QString, requestText);
        QFETCH(QByteArray, answer);
        QFETCH(QString, marker);
        QFETCH(QStringList, positions);
        QFETCH(int, boxes);
        QFETCH(bool, webUrlWritten);
        QFETCH(QString, reason);
        // The settings hold a printer beforehand, so the check further down can tell that a failed
        // load leaves the remembered printer alone.
        writeSettings(QStringLiteral("0"), QStringLiteral("KeepMe"));
        // Replaces the answer from init(). The content type follows the first character, so the
        // HTML row arrives as a web page and the others as JSON.
        m_server.answer(answer.toStdString(),
                        answer.startsWith('<') ? "text/html" : "application/json");

        // An empty list means that no modal window is expected. Message boxes are recorded in
        // m_boxes and not here, so the 401 row can have a box while seen() stays empty.
        ModalAnswerer modal({});
        verifyFailure(execute(requestText), reason);

        QCOMPARE(logPositions(), positions);
        const QString log = readLog();
        // The marker stands between two runs of three spaces after a lone CR. For an empty marker
        // the text looked for ends in six spaces, so a record with some other marker would not
        // match it.
        const QString loadRecord =
            QStringLiteral("位置：LoadReport:\r\n原因：\r   ") + marker + QStringLiteral("   ");
        QVERIFY2(log.contains(loadRecord), qPrintable(log));
        QCOMPARE(m_boxes.texts().size(), boxes);
        QVERIFY(modal.seen().isEmpty());
        // The request's token must not reach the log, whichever stage failed.
        QVERIFY(!log.contains(QStringLiteral("tok-Secret")));
        QCOMPARE(setting("Setting", "LblPrinterName"), QStringLiteral("KeepMe"));
        // The request's host ends in "/erp/app", so the address written is the part up to "/erp/".
        QCOMPARE(setting("Update", "WebUrl"), webUrlWritten ? m_server.base(QStringLiteral("/erp/"))
                                                            : QStringLiteral("<missing>"));
    }

    // The request names port 1 of the local machine, where no server is expected to listen, so the
    // failure comes from the connection and not from a reply.
    void serverDown()
    {
        Json req = request("0");
        req["host"] = "http://127.0.0.1:1/erp/app";
        QElapsedTimer timer;
        timer.start();
        verifyFailure(execute(req), QStringLiteral("未能从业务服务器取得标签格式："));
        // The limit covers the whole call, so an unreachable server may not hold up the page
        // longer than 3.5 seconds.
        QVERIFY(timer.elapsed() < 3500);
        QCOMPARE(logPositions(), QStringList({"Plugin通讯", "LoadReport:", "DockPlugin.Execute"}));
        QVERIFY(m_boxes.texts().isEmpty());
        // The update address is stored although the server could not be reached, as in the rows of
        // failures() where the fetch goes wrong.
        QCOMPARE(setting("Update", "WebUrl"), QStringLiteral("http://127.0.0.1:1/erp/"));
    }

    void serverAddressAndRequest_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        QTest::newRow("printSet url wins") << "/fromurl"
                                           << "/fromurl/system/executeplugin";
        QTest::newRow("empty url: host") << ""
                                         << "/erp/app/system/executeplugin";
    }

    void serverAddressAndRequest()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        // Mode "3" fetches the format and then neither prints nor opens a window, which leaves the
        // request to the server as the one thing to look at.
        Json req = request("3");
        // The url key is present in both rows. When empty it must count as not given, so the
        // address falls back to the request's host.
        req["printSet"] = {{"url", url.isEmpty() ? "" : m_server.base(url).toStdString()}};
        COMPARE_JSON(execute(req), success());
        const auto calls = m_server.calls();
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(QString::fromStdString(calls[0].path), path);
        // The token travels twice, in this header and in the body.
        QCOMPARE(calls[0].get_header_value("Authorization"), std::string("tok-Secret"));
        // The comparison takes in the key order and would show an extra key. Note that a fetch
        // sends no version in pluginData, whereas an upload does.
        COMPARE_JSON(Json::parse(calls[0].body),
                     Json::parse(R"({"labelId":"items50x30","plugin":"labelFormatPlugin",)"
                                 R"("pluginData":{"labelId":"items50x30"},"token":"tok-Secret"})"));
    }

    // Modes other than print and preview use the settings and the server, and show nothing.
    void quietModes_data()
    {
        // An empty value stands for a request without the mode key; the others are JSON texts,
        // quotes included.
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("3") << QByteArray("\"3\"");
        QTest::newRow("missing") << QByteArray();
        // The leading space makes this a different mode: the text is compared as it stands and not
        // trimmed or read as a number, so nothing prints.
        QTest::newRow("0 in other spelling") << QByteArray("\" 0\"");
    }

    void quietModes()
    {
        QFETCH(QByteArray, mode);
        Json req = request("x");
        if (mode.isEmpty())
            req.erase("mode");
        else
            req["mode"] = Json::parse(mode.toStdString());
        ModalAnswerer modal({});
        COMPARE_JSON(execute(req), success());
        QCOMPARE(m_server.calls().size(), size_t(1));
        QCOMPARE(setting("Update", "WebUrl"), m_server.base(QStringLiteral("/erp/")));
        QVERIFY(modal.seen().isEmpty());
        // A successful run does not even create the log file.
        QVERIFY(!QFile::exists(logPath()));
    }

    void printsToNamedPrinter()
    {
        if (!hasQueue(QStringLiteral("PDFFile")))
            QSKIP("CUPS queue PDFFile not installed");
        writeSettings(QStringLiteral("0"), QStringLiteral("PDFFile"));
        // The copies come as text here, so this also takes a text count all the way to the printed
        // pages.
        answerFormat(m_format.toStdString(), "3");
        // A random name for the label, so that waiting for it in the queue's output cannot match
        // an earlier run. Id128 leaves out braces and dashes, which keeps the marker one plain
        // word.
        const QString marker =
            QStringLiteral("N") + QUuid::createUuid().toString(QUuid::Id128).left(10);

        ModalAnswerer modal({});
        Json expected = success();
        expected["printerName"] = "PDFFile";
        const Json result = execute(request("0", marker));
        QCOMPARE(result.value("printerName", std::string()), std::string("PDFFile"));
        QCOMPARE(result.value("status", 0), 200);
        QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.seen().join(',')));
        QCOMPARE(setting("Setting", "LblPrinterName"), QStringLiteral("PDFFile"));

        int pages = 0;
        const QString text = fileQueueText(marker, &pages);
        QVERIFY2(!text.isEmpty(), "the label did not reach the file queue");
        // One label times three copies.
        QCOMPARE(pages, 3);
        // The value has an apostrophe, and variables hold quoted texts, as 'Default Shop' does in
        // the sample format. The name must come through that quoting whole.
        QVERIFY2(text.contains(QStringLiteral("Shop O'Brien")), qPrintable(text));
        // The price 100.05 written out in Chinese money words: one hundred yuan and five fen.
        QVERIFY2(text.contains(QStringLiteral("壹佰元零伍分")), qPrintable(text));
        // The page size in points: at 72 points to the inch, 50 mm is 141.7 and 30 mm is 85.0.
        // Other numbers would mean that the label was scaled or placed on another paper size.
        QVERIFY2(text.contains(QStringLiteral("141.7")) && text.contains(QStringLiteral("85.0")),
                 qPrintable(text));
    }

    // A job for the remembered printer is laid out straight into the printer's file: it
    // arrives whole, labels times copies, or, when the layout stops part way or gives no
    // page, nothing is sent and the page hears why.
    void streamedJob_data()
    {
        QTest::addColumn<int>("records"); // -1: a format without pages
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("limit");   // a [Report] key=value, or empty
        QTest::addColumn<QString>("failure"); // empty: printed
        QTest::newRow("4 labels, 2 copies") << 4 << 2 << ""
                                            << "";
        // Each label takes one page, so a limit of 2 is passed when the third of the four labels
        // is laid out. By then two pages exist, and they must not be sent.
        QTest::newRow("page limit on the third label")
            << 4 << 1 << "MaxPages=2"
            << "准备标签时出错：报表超过2页（设置MaxPages）";
        QTest::newRow("no page") << -1 << 1 << ""
                                 << "标签没有可打印的页面（数据为空？）。";
    }

    void streamedJob()
    {
        QFETCH(int, records);
        QFETCH(int, copies);
        QFETCH(QString, limit);
        QFETCH(QString, failure);
        if (!hasQueue(QStringLiteral("PDFFile")))
            QSKIP("CUPS queue PDFFile not installed");
        writeSettings(QStringLiteral("0"), QStringLiteral("PDFFile"));
        if (!limit.isEmpty()) {
            // "MaxPages=2" splits at the first equals sign into the key and the rest. This has to
            // follow writeSettings(), which deletes the file.
            IniFile(iniPath()).writeString(QStringLiteral("Report"), limit.section('=', 0, 0),
                                           limit.section('=', 1));
        }
        answerFormat(records < 0 ? std::string("<TfrxReport></TfrxReport>")
                                 : m_format.toStdString(),
                     copies);
        const QString marker =
            QStringLiteral("S") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        Json req = request("0", marker);
        req["labelId"] = marker.toStdString(); // names the job
        Json rows = Json::array();
        // With -1 records the loop does not run and the dataset is empty. Otherwise the labels are
        // named marker-1, marker-2 and so on, so each can be found in the output.
        for (int i = 1; i <= records; ++i) {
            rows.push_back(Json{{"NAME", QStringLiteral("%1-%2").arg(marker).arg(i).toStdString()},
                                {"PRICE", i}});
        }
        // Replaces just the records of the request's first dataset; its field list stays as
        // request() built it.
        req["printData"][0]["forPrint"] = rows;

        ModalAnswerer modal({});
        const Json result = execute(req);
        QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.seen().join(',')));
        if (!failure.isEmpty()) {
            verifyFailure(result, failure);
            // The job would be named after the marker, so an empty list shows that no part of it
            // reached the queue, not even as a cancelled job.
            QVERIFY2(jobTitles(QStringLiteral("PDFFile"), marker).isEmpty(),
                     qPrintable(jobTitles(QStringLiteral("PDFFile"), marker).join(',')));
            QCOMPARE(setting("Setting", "LblPrinterName"), QStringLiteral("PDFFile"));
            return;
        }
        QCOMPARE(result.value("status", 0), 200);
        int pages = 0;
        // Waits for the last label's name, marker-4 for four records, so that the output looked at
        // is that of the whole job.
        const QString text = fileQueueText(marker + QStringLiteral("-%1").arg(records), &pages);
        QVERIFY2(!text.isEmpty(), "the job did not reach the file queue");
        // Four labels with two copies give 8 pages.
        QCOMPARE(pages, records * copies);
        for (int i = 1; i <= records; ++i)
            QVERIFY2(text.contains(QStringLiteral("%1-%2").arg(marker).arg(i)), qPrintable(text));
        // Exactly one title may match: the copies go out within a single job, whose title counts
        // labels times copies, here ×8.
        QCOMPARE(jobTitles(QStringLiteral("PDFFile"), marker),
                 QStringList{QStringLiteral("%1 ×%2").arg(marker).arg(records * copies)});
    }

    // The print dialog shows when asked for or when no printer is remembered; the result
    // names the remembered printer, the setting the one the job went to.
    void printDialog_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<bool>("print");
        QTest::addColumn<QString>("rememberedAfter");
        QTest::newRow("no printer remembered, cancelled") << "0"
                                                          << "" << false << "";
        QTest::newRow("always ask, cancelled") << "1"
                                               << "PDFFile" << false << "PDFFile";
        // After this print the setting holds PDFFile, but the answer's printerName is still empty,
        // because it names the printer remembered before the dialog opened.
        QTest::newRow("no printer remembered, printed") << "0"
                                                        << "" << true << "PDFFile";
    }

    void printDialog()
    {
        QFETCH(QString, select);
        QFETCH(QString, remembered);
        QFETCH(bool, print);
        QFETCH(QString, rememberedAfter);
        if (!hasQueue(QStringLiteral("PDFFile")))
            QSKIP("CUPS queue PDFFile not installed");
        writeSettings(select, remembered);
        const QString marker =
            QStringLiteral("D") + QUuid::createUuid().toString(QUuid::Id128).left(10);

        ModalAnswerer modal(
            {print ? ModalAnswerer::printTo(QStringLiteral("PDFFile")) : ModalAnswerer::reject()});
        const Json result = execute(request("0", marker));
        // One dialog and no more: the job must not ask again after the printer is chosen or the
        // dialog cancelled.
        QCOMPARE(modal.seen().size(), 1);
        QVERIFY2(modal.seen().first().contains(QStringLiteral("PrintDialog")),
                 qPrintable(modal.seen().first()));
        QCOMPARE(result.value("status", 0), 200);
        // A cancelled dialog is no failure, but the page learns that nothing was printed.
        QCOMPARE(QString::fromStdString(result.value("message", std::string())),
                 print ? TTagwright::SuccessMessage : TTagwright::CancelledMessage);
        QCOMPARE(QString::fromStdString(result.value("printerName", std::string("<none>"))),
                 remembered);
        QCOMPARE(setting("Setting", "LblPrinterName"), rememberedAfter);
        if (print) {
            int pages = 0;
            QVERIFY(!fileQueueText(marker, &pages).isEmpty());
            QCOMPARE(pages, 1);
        }
    }

    void printerNotInstalled()
    {
        writeSettings(QStringLiteral("0"), QStringLiteral("NoSuchPrinter-xyz"));
        // Loading succeeds and the failure comes at printing, so the log has the Execute record
        // but none from LoadReport. The name stays in the settings, ready for when the printer is
        // installed again.
        verifyFailure(execute(request("0")),
                      QStringLiteral("打印失败：打印机“NoSuchPrinter-xyz”未安装"));
        QCOMPARE(logPositions(), QStringList({"DockPlugin.Execute"}));
        QVERIFY(m_boxes.texts().isEmpty());
        QCOMPARE(setting("Setting", "LblPrinterName"), QStringLiteral("NoSuchPrinter-xyz"));
    }

    // More copies than MaxCopies is a failure with the reason; nothing is printed.
    void copiesBounded_data()
    {
        QTest::addColumn<QString>("maxCopies"); // [Report] MaxCopies, or empty
        // The rows cast to qint64 because Qt Test requires the type of a value to match its column
        // exactly, and a plain literal would be an int.
        QTest::addColumn<qint64>("copies");
        QTest::addColumn<QString>("message");
        QTest::newRow("default bound")
            << "" << qint64(10000) << "业务服务器要求打印10000份，超过允许的999份（设置MaxCopies）";
        QTest::newRow("at the integer limit")
            << "" << qint64(2147483647) << "要求打印2147483647份，超过允许的999份";
        QTest::newRow("set bound") << "5" << qint64(6) << "超过允许的5份（设置MaxCopies）";
        // Within the bound the job goes on, to the printer that is not installed.
        QTest::newRow("within a set bound") << "20000" << qint64(10000) << "打印失败";
        // A bound of 0 does not mean "no copies" or "no limit": the built-in 999 applies, so 1000
        // is refused.
        QTest::newRow("zero keeps the default") << "0" << qint64(1000) << "超过允许的999份";
    }

    void copiesBounded()
    {
        QFETCH(QString, maxCopies);
        QFETCH(qint64, copies);
        QFETCH(QString, message);
        // With a printer that does not exist, a bound that fails to hold would show up as a
        // different message and not as thousands of printed pages.
        writeSettings(QStringLiteral("0"), QStringLiteral("NoSuchPrinter-xyz"));
        if (!maxCopies.isEmpty())
            IniFile(iniPath()).writeString(QStringLiteral("Report"), QStringLiteral("MaxCopies"),
                                           maxCopies);
        answerFormat(m_format.toStdString(), copies);
        verifyFailure(execute(request("0")), message);
        QCOMPARE(logPositions(), QStringList({"DockPlugin.Execute"}));
        QVERIFY(m_boxes.texts().isEmpty());
    }

    void updateAddressAcceptable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("http") << "http://erp.local/app/" << true;
        QTest::newRow("https with port") << "https://erp.local:8443/" << true;
        QTest::newRow("none") << "" << true;
        QTest::newRow("2048 characters") << "http://erp.local/" + QString(2048 - 17, u'a') << true;
        QTest::newRow("2049 characters") << "http://erp.local/" + QString(2049 - 17, u'a') << false;
        // The NUL is added as a QChar because a C string literal would end there and the rest of
        // the address would be lost.
        QTest::newRow("NUL byte") << QString("http://erp.local/a") + QChar(0) + "b/" << false;
        QTest::newRow("line break") << "http://erp.local/\r\nx=1/" << false;
        QTest::newRow("file") << "file:///etc/" << false;
        QTest::newRow("javascript") << "javascript:alert(1)/" << false;
        QTest::newRow("no host") << "http:///" << false;
        QTest::newRow("no scheme") << "erp.local/app/" << false;
    }

    void updateAddressAcceptable()
    {
        QFETCH(QString, address);
        QFETCH(bool, acceptable);
        QString problem;
        QCOMPARE(TTagwright::UpdateAddressAcceptable(address, &problem), acceptable);
        // The reason is filled in exactly when the address is refused. An accepted one, the empty
        // address included, must leave it empty.
        QCOMPARE(problem.isEmpty(), acceptable);
    }

    // A page's host that is no fit update address is not written, and the skip is logged.
    void hostileUpdateAddressNotWritten_data()
    {
        // In these rows the unfit part stands before the last slash, so it is still there once
        // UpdateAddress() has cut off the last segment.
        QTest::addColumn<QString>("host");
        QTest::newRow("control character") << m_server.base("/erp\x01x/app");
        // 100 << 10 is 102400 characters, far above the 2048 allowed.
        QTest::newRow("100 KB") << m_server.base("/") + QString(100 << 10, u'a') + "/app";
        QTest::newRow("not http") << "ftp://erp.local/app";
    }

    void hostileUpdateAddressNotWritten()
    {
        QFETCH(QString, host);
        writeSettings(QStringLiteral("0"), QStringLiteral("NoSuchPrinter-xyz"));
        // An address already stored shows that a refused one neither replaces nor clears it.
        IniFile(iniPath()).writeString(QStringLiteral("Update"), QStringLiteral("WebUrl"),
                                       QStringLiteral("http://kept.example/"));
        Json req = request("0");
        req["host"] = host.toStdString();
        // The answer is left unchecked, since the run fails anyway for want of the printer. What
        // counts is what was written.
        execute(req);
        QCOMPARE(setting("Update", "WebUrl"), QStringLiteral("http://kept.example/"));
        // A small file shows that the 100 KB address was not stored under some other key either.
        QVERIFY(QFileInfo(iniPath()).size() < 4096);
        // Looks for the one record and not for the exact list, because the failing run adds
        // records of its own that differ from row to row.
        QVERIFY(logPositions().contains(QStringLiteral("UpdateAddress")));
        QVERIFY(readLog().contains(QStringLiteral("[Update] WebUrl未写入")));
    }

    void pictureFoldersFromSettings()
    {
        const QString beside = QFileInfo(iniPath()).absolutePath();
        // With no settings file the answer is one folder, "pictures", next to where that file
        // would be.
        QCOMPARE(TTagwright::ReportPictureFolders(iniPath()), QStringList{beside + "/pictures"});
        IniFile(iniPath()).writeString(QStringLiteral("Report"), QStringLiteral("PictureFolders"),
                                       QStringLiteral("logos; /srv/labels/pictures ;"));
        // The entries are split at semicolons and trimmed, and the empty one at the end is
        // dropped. "logos" is taken relative to the settings file's folder, while the absolute
        // path stays as it is.
        QCOMPARE(TTagwright::ReportPictureFolders(iniPath()),
                 QStringList({beside + "/logos", "/srv/labels/pictures"}));
    }

    void reportLimitsFromSettings()
    {
        QCOMPARE(TTagwright::ReportLimits(iniPath()).maxRecordsPerBand, 100000);
        // This object is still open when ReportLimits() reads the same path below, so the test
        // also relies on each writeString() reaching the disk at once.
        IniFile ini(iniPath());
        const QString report = QStringLiteral("Report");
        // Written in lower case on purpose: maxPages must still come out as 7, so the case of a
        // key does not matter.
        ini.writeString(report, QStringLiteral("maxpages"), QStringLiteral("7"));
        // Hexadecimal is accepted, so 0x10 is read as 16.
        ini.writeString(report, QStringLiteral("MaxRecordsPerBand"), QStringLiteral("0x10"));
        ini.writeString(report, QStringLiteral("MaxExpressionSteps"), QStringLiteral("-5"));
        ini.writeString(report, QStringLiteral("MaxPrepareSeconds"), QStringLiteral("9"));
        const PreparationLimits limits = TTagwright::ReportLimits(iniPath());
        QCOMPARE(limits.maxPages, 7);
        QCOMPARE(limits.maxRecordsPerBand, 16);
        QCOMPARE(limits.maxPrepareSeconds, 9);
        // Read as written; the engine takes a value below 1 as its default.
        QCOMPARE(limits.maxExpressionSteps, qint64(-5));
    }

    void reportFormatsFromSettings_data()
    {
        QTest::addColumn<QString>("locale"); // [Report] FormatLocale, or empty for none
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("separators"); // decimal, thousands
        QTest::newRow("missing") << "" << QString::fromUtf8("¥") << ".,";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "R$"
                               << ",.";
        // An unknown locale gives the same result as no locale at all, and does not fall back to
        // that of the machine.
        QTest::newRow("unknown keeps the default") << "xx_XX" << QString::fromUtf8("¥") << ".,";
    }

    void reportFormatsFromSettings()
    {
        QFETCH(QString, locale);
        QFETCH(QString, currency);
        QFETCH(QString, separators);
        if (!locale.isEmpty()) {
            IniFile ini(iniPath());
            QVERIFY(
                ini.writeString(QStringLiteral("Report"), QStringLiteral("FormatLocale"), locale));
        }
        const FormatSettings formats = TTagwright::ReportFormats(iniPath());
        QCOMPARE(formats.currencyString, currency);
        // Joins the two separators into one text to match the column, the decimal one first: ",."
        // for pt_BR.
        QCOMPARE(QString(formats.decimalSeparator) + formats.thousandSeparator, separators);
    }

    void preparationLimits_data()
    {
        QTest::addColumn<QString>("setting"); // a [Report] key=value, or empty
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        QTest::newRow("built-in default")
            << "" << 2147483647 << "2147483647条记录超过每个数据区允许的100000条";
        // The counts in this row and the next lie one above the limit, 4 against 3 and 100001
        // against 100000, so a check that is off by one would show.
        QTest::newRow("from the settings file")
            << "MaxRecordsPerBand=3" << 4 << "4条记录超过每个数据区允许的3条";
        QTest::newRow("zero keeps the default")
            << "MaxRecordsPerBand=0" << 100001 << "100001条记录超过每个数据区允许的100000条";
    }

    void preparationLimits()
    {
        // This local variable hides the member function setting() for the rest of the method.
        QFETCH(QString, setting);
        QFETCH(int, rows);
        QFETCH(QString, message);
        // No check for the queue is needed, because the engine stops before a printer would be
        // used.
        writeSettings(QStringLiteral("0"), QStringLiteral("PDFFile"));
        if (!setting.isEmpty()) {
            IniFile(iniPath()).writeString(QStringLiteral("Report"), setting.section('=', 0, 0),
                                           setting.section('=', 1));
        }
        // A band with a fixed row count needs no dataset, so the table can ask for two thousand
        // million rows without sending them. The band's name turns up in the message.
        const QString format =
            QStringLiteral("<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxMasterData "
                           "Name=\"MasterData1\" Height=\"20\" Width=\"200\" "
                           "RowCount=\"%1\"/></TfrxReportPage></TfrxReport>")
                .arg(rows);
        answerFormat(format.toStdString(), 1);
        // The engine stops before the preview opens; its reason goes back, no box shows.
        ModalAnswerer modal({});
        verifyFailure(execute(request("1")),
                      QStringLiteral("准备标签时出错：MasterData1：") + message);
        QVERIFY(modal.seen().isEmpty());
        QVERIFY(m_boxes.texts().isEmpty());
        QCOMPARE(logPositions(), QStringList({"DockPlugin.Execute"}));
    }

    // What stops the engine before print or preview goes back to the page with its reason;
    // the engine shows no box of its own and nothing opens.
    void engineStopsAndSaysWhy_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("format"); // "null": the server sends JSON null
        QTest::addColumn<QStringList>("reasons");
        // The replacement works on a copy, so m_format stays intact for later tests. The quotes
        // around the field name are written as &#34; because the expression sits inside an XML
        // attribute.
        const QByteArray unknownField =
            QByteArray(m_format).replace("&#34;Name&#34;", "&#34;NoSuchField&#34;");
        // Print and preview must give the same reasons, so each broken format runs in both modes.
        for (const QString mode : {"0", "1"}) {
            QTest::addRow("unknown field, mode %s", qPrintable(mode))
                << mode << unknownField << QStringList{"准备标签时出错：", "NoSuchField"};
            QTest::addRow("no format, mode %s", qPrintable(mode))
                << mode << QByteArray("null")
                << QStringList{"业务服务器上没有标签“items50x30”的格式"};
            QTest::addRow("no pages, mode %s", qPrintable(mode))
                << mode << QByteArray("<TfrxReport></TfrxReport>")
                << QStringList{"标签没有可打印的页面"};
        }
    }

    void engineStopsAndSaysWhy()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, format);
        QFETCH(QStringList, reasons);
        writeSettings(QStringLiteral("0"), QStringLiteral("KeepMe"));
        // The word "null" in the table becomes a real JSON null, which is how the server reports
        // that it has no format for the label.
        answerFormat(format == "null" ? Json() : Json(format.toStdString()), 1);
        ModalAnswerer modal({});
        const Json result = execute(request(mode.toStdString()));
        // Each reason is looked for on its own, so the text between them may change without
        // breaking the test.
        for (const QString& reason : reasons)
            verifyFailure(result, reason);
        QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.seen().join(',')));
        QVERIFY2(m_boxes.texts().isEmpty(), qPrintable(m_boxes.texts().join(',')));
        QCOMPARE(logPositions(), QStringList({"DockPlugin.Execute"}));
        QCOMPARE(setting("Setting", "LblPrinterName"), QStringLiteral("KeepMe"));
    }

    void previewClosed()
    {
        writeSettings(QStringLiteral("0"), QStringLiteral("PDFFile"));
        ModalAnswerer modal({ModalAnswerer::reject()});
        // A JSON number 1 is the preview mode too.
        COMPARE_JSON(execute(request(1)), success());
        QCOMPARE(modal.seen(), QStringList({"PreviewWindow"}));
        QCOMPARE(setting("Setting", "LblPrinterName"), QStringLiteral("PDFFile"));
        QVERIFY(!QFile::exists(logPath()));
    }

    void printFromPreviewRemembersPrinter()
    {
        if (!hasQueue(QStringLiteral("PDFFile")))
            QSKIP("CUPS queue PDFFile not installed");
        // A different printer is remembered first, so that PDFFile in the settings afterwards can
        // only come from this print.
        writeSettings(QStringLiteral("0"), QStringLiteral("Other"));
        answerFormat(m_format.toStdString(), 2);
        const QString marker =
            QStringLiteral("P") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        // The answers are used in order: the preview's print button, the dialog that opens from
        // it, then the preview again, which closes. That is why seen() holds three entries.
        ModalAnswerer modal({ModalAnswerer::clickButton(QStringLiteral("打印")),
                             ModalAnswerer::printTo(QStringLiteral("PDFFile")),
                             ModalAnswerer::reject()});
        const Json result = execute(request("1", marker));
        // The answer names no printer even though one was used. The choice shows up in the
        // settings alone.
        COMPARE_JSON(result, success());
        QCOMPARE(modal.seen().size(), 3);
        QCOMPARE(setting("Setting", "LblPrinterName"), QStringLiteral("PDFFile"));
        int pages = 0;
        QVERIFY(!fileQueueText(marker, &pages).isEmpty());
        // The server's count of 2 holds for a print started from the preview as well.
        QCOMPARE(pages, 2);
    }
    // How a saved format is brought into the form that is uploaded: LF, CR and CR LF all become CR
    // LF, the last line gets an ending, and a byte order mark is dropped.
    void formatText_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("text");
        QTest::newRow("LF, last line open") << QByteArray("a\nb") << "a\r\nb\r\n";
        // The literal is split on purpose: "a" is a hexadecimal digit, so written directly after
        // \xBF it would be taken as part of that escape.
        QTest::newRow("BOM and CR LF") << QByteArray("\xEF\xBB\xBF"
                                                     "a\r\nb\r\n")
                                       << "a\r\nb\r\n";
        QTest::newRow("CR") << QByteArray("a\rb\r") << "a\r\nb\r\n";
        QTest::newRow("empty line kept") << QByteArray("a\n\nb") << "a\r\n\r\nb\r\n";
        QTest::newRow("UTF-8") << QByteArray("<a t=\"标签\"/>") << "<a t=\"标签\"/>\r\n";
        // Empty data stays empty and does not become a single line ending.
        QTest::newRow("empty") << QByteArray() << "";
    }

    void formatText()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QString, text);
        QCOMPARE(TLabelFormatSaver::FormatText(saved), text);
    }

    void saveUploads_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("deadServer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("positions");
        QTest::newRow("stored") << QByteArray(R"({"status":200})") << false << QStringList()
                                << QStringList();
        // A failed upload shows no box here: the designer shows one with the reason and
        // the choices (retry, local copy) and keeps the change.
        QTest::newRow("server refuses") << QByteArray(R"({"status":500,"message":"版本冲突"})")
                                        << false << QStringList() << QStringList();
        QTest::newRow("transfer fails")
            << QByteArray() << true << QStringList() << QStringList({"Plugin通讯"});
    }

    void saveUploads()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, deadServer);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, positions);
        // The designer opens on a request; the save goes where the format came from.
        TTagwright plugin;
        Json req = request("2");
        if (deadServer)
            req["printSet"] = {{"url", "http://127.0.0.1:1/gone"}};
        answerFormat(deadServer ? "" : m_format.toStdString(), 1);
        ModalAnswerer closeDesigner({}); // mode "2" opens the designer; close it at once
        if (!deadServer)
            COMPARE_JSON(
                Json::parse(plugin.Execute(QString::fromStdString(req.dump())).toStdString()),
                success());
        else
            plugin.Execute(QString::fromStdString(req.dump()));
        // Drops what Execute() logged, most of all in the row with the unreachable server, so that
        // the records counted below come from the saves.
        QFile::remove(logPath());
        // Set after the format was fetched, so that the saves get the row's answer and the call
        // count starts at zero.
        m_server.answer(answer.toStdString());

        TfrxReport report;
        QVERIFY(report.LoadFromData(m_format));
        const bool stored = answer.contains("200") && !deadServer;
        // The second round shows that a save leaves the plug-in fit for another: a refused one can
        // be retried with the same outcome, and a stored one can be repeated.
        for (int round = 0; round < 2; ++round) {
            m_boxes.clear();
            QString error;
            // The false asks for a plain save to the server; true, as in saveAs(), asks for a file
            // name instead.
            QCOMPARE(plugin.frxDesignerSaveReport(report, false, &error), stored);
            QCOMPARE(m_boxes.texts(), boxes);
            if (!stored)
                QVERIFY2(error.startsWith(TLabelFormatSaver::SaveFailedText), qPrintable(error));
        }
        if (deadServer) {
            // One record for each of the two failed transfers.
            QCOMPARE(logPositions(), QStringList({"Plugin通讯", "Plugin通讯"}));
            return;
        }
        QVERIFY(logPositions().isEmpty());
        const auto calls = m_server.calls();
        QCOMPARE(calls.size(), size_t(2));
        for (const auto& call : calls) {
            QCOMPARE(QString::fromStdString(call.path),
                     QStringLiteral("/erp/app/system/executeplugin"));
            const Json sent = Json::parse(call.body);
            QCOMPARE(sent.value("plugin", std::string()), std::string("labelFormatSavePlugin"));
            QCOMPARE(sent.value("labelId", std::string()), std::string("items50x30"));
            QCOMPARE(sent.value("token", std::string()), std::string("tok-Secret"));
            const Json& data = sent["pluginData"];
            QCOMPARE(data.value("labelId", std::string()), std::string("items50x30"));
            QCOMPARE(data.value("version", std::string()), std::string("3"));
            const QString format = QString::fromStdString(data.value("prnFormat", std::string()));
            QVERIFY(format.contains(QStringLiteral("TfrxReport")));
            QVERIFY(format.endsWith(QStringLiteral("\r\n")));
            QVERIFY(!format.startsWith(QChar(0xFEFF)));
            // If each LF belongs to a CR LF pair the two counts agree, so a single bare LF would
            // show here.
            QCOMPARE(format.count(QLatin1Char('\n')), format.count(QStringLiteral("\r\n")));
            QCOMPARE(format, TLabelFormatSaver::FormatText(report.SaveToData()));
        }
    }

    void designModeOpensTheFormatAndSavesToTheServer()
    {
        answerFormat(m_format.toStdString(), 1);
        // Runs once the designer window is up, while Execute() is still waiting for it to close.
        ModalAnswerer modal({[](QWidget* w) {
            auto* window = qobject_cast<DesignerWindow*>(w);
            QVERIFY(window);
            // The title names the label, so designer windows can be told apart.
            QVERIFY2(window->windowTitle().contains(QStringLiteral("items50x30")),
                     qPrintable(window->windowTitle()));
            // Save as a person would, then close the designer.
            window->saveAction()->trigger();
            // Right after a save there is no unsaved change to ask about, so no further window may
            // appear. The list of seen windows confirms it.
            window->reject();
        }});
        COMPARE_JSON(execute(request("2")), success());
        QCOMPARE(modal.seen(), QStringList({"DesignerWindow"}));
        const auto calls = m_server.calls();
        QCOMPARE(calls.size(), size_t(2)); // the format fetch, then the upload
        const Json sent = Json::parse(calls.back().body);
        QCOMPARE(sent.value("plugin", std::string()), std::string("labelFormatSavePlugin"));
        QCOMPARE(sent["pluginData"].value("version", std::string()), std::string("3"));
        const QString format =
            QString::fromStdString(sent["pluginData"].value("prnFormat", std::string()));
        QVERIFY(format.contains(QStringLiteral("memName")));
        QVERIFY(m_boxes.texts().isEmpty());
        // The request's shop name filled the view; the format keeps its own default.
        TfrxReport uploaded;
        // The uploaded and the original format are both loaded and compared as reports, so that a
        // mere difference in how the XML is written does not matter.
        TfrxReport original;
        QVERIFY(uploaded.LoadFromText(format));
        QVERIFY(original.LoadFromData(m_format));
        QCOMPARE(uploaded.Variables().Value(QStringLiteral("ShopName")),
                 QStringLiteral("'Default Shop'"));
        QCOMPARE(uploaded.Variables().Count(), original.Variables().Count());
        for (int i = 0; i < original.Variables().Count(); ++i) {
            QCOMPARE(uploaded.Variables().Items(i).name, original.Variables().Items(i).name);
            QCOMPARE(uploaded.Variables().Items(i).value, original.Variables().Items(i).value);
        }
        // The request's data is there for the designer to show. It must not add datasets to the
        // stored format.
        QCOMPARE(uploaded.DataSets().Count(), original.DataSets().Count());
    }

    void saveAs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("chosen name, no extension added") << "copy-of-label";
        QTest::newRow("cancelled") << "";
    }

    void saveAs()
    {
        QFETCH(QString, name);
        QTemporaryDir target;
        const QString path = target.filePath(name);
        TTagwright plugin;
        TfrxReport report;
        QVERIFY(report.LoadFromData(m_format));
        QStringList filters;
        // The handler captures locals by reference, which holds because it runs inside the
        // frxDesignerSaveReport() call below, while they still exist.
        ModalAnswerer modal({[&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || name.isEmpty()) {
                ModalAnswerer::reject()(w);
                return;
            }
            filters = dialog->nameFilters();
            // Typed into the name field, as a person would.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(path);
            // Queued, so that the dialog closes after this handler has returned. It is called by
            // name because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }});
        // Starts the record of calls anew, so the check below can show that saving to a file does
        // not contact the server.
        m_server.answer("{}");
        QCOMPARE(plugin.frxDesignerSaveReport(report, true), !name.isEmpty());
        QCOMPARE(modal.seen(), QStringList({"QFileDialog"}));
        if (!name.isEmpty())
            QCOMPARE(filters, QStringList({"报表文件 (*.fr3)"}));
        QVERIFY(m_server.calls().empty());
        // Counts the files in the folder: one after a save, none after a cancel. Together with the
        // reload from the exact path, this shows that no extension was added to the name.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files).size(), name.isEmpty() ? 0 : 1);
        if (!name.isEmpty()) {
            TfrxReport reread;
            QVERIFY(reread.LoadFromFile(path));
            QVERIFY(reread.FindObject(QStringLiteral("memName")));
        }
    }
};

// The plug-in opens real windows, so the tests need the QApplication that this macro sets up. The
// moc file is included because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestTagwright)
#include "tst_tagwright.moc"
