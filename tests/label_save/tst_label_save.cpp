#include "common/TUApp.h"
#include "plugins/label/TLabelFormatSaver.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/TfrxDesigner.h"
#include "tests/support/FakeBusinessServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Json = nlohmann::ordered_json;

// The JSON bodies the business server received, oldest first.
static std::vector<Json> requestsTo(FakeBusinessServer& server)
{
    std::vector<Json> out;
    for (const httplib::Request& call : server.calls())
        out.push_back(Json::parse(call.body));
    return out;
}

class TstLabelSave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formatText_data();
    void formatText();
    void saveUploads();
    void saveTwiceKeepsVersion();
    void saveFailureTellsUserButCountsAsSaved_data();
    void saveFailureTellsUserButCountsAsSaved();
    void addressFallsBackToHost();
    void saveAs_data();
    void saveAs();
    void saveAsUnwritableFileIsNotSaved();
    void fromTheDesigner();

private:
    static void fillReport(TfrxReport& report);
    TLabelFormatSaver saverFor(const FakeBusinessServer& server) const;

    QStringList m_boxes;
    QString m_chosenName;
    int m_chooserCalls = 0;
    QString m_chooserFilter;
};

void TstLabelSave::init()
{
    m_boxes.clear();
    m_chooserCalls = 0;
    m_chosenName.clear();
    TUApp::SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
        m_boxes << r.text;
        return MsgResult::IDOK;
    });
    TLabelFormatSaver::SetFileNameChooser([this](QWidget*, const QString& filter) {
        ++m_chooserCalls;
        m_chooserFilter = filter;
        return m_chosenName;
    });
}

void TstLabelSave::cleanup()
{
    TUApp::SetMessageBoxAnswerer(nullptr);
    TLabelFormatSaver::SetFileNameChooser(nullptr);
}

void TstLabelSave::fillReport(TfrxReport& report)
{
    auto page = std::make_unique<TfrxReportPage>();
    page->setName(QStringLiteral("Page1"));
    auto memo = std::make_unique<TfrxMemoView>();
    memo->setName(QStringLiteral("Memo1"));
    memo->setRect(QRectF(10, 20, 100, 19));
    memo->setMemoText(QStringLiteral("品名 [Items.\"Name\"]"));
    page->addChild(std::move(memo));
    report.Root().addChild(std::move(page));
}

TLabelFormatSaver TstLabelSave::saverFor(const FakeBusinessServer& server) const
{
    TLabelFormatSaver saver;
    saver.FWebUrl = server.base();
    saver.FHost = QStringLiteral("http://127.0.0.1:1");
    saver.FLabelId = QStringLiteral("L-17");
    saver.FVersion = QStringLiteral("3");
    saver.FToken = QStringLiteral("tok");
    return saver;
}

void TstLabelSave::formatText_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("text");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("last line unended") << QByteArray("a\nb") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("mixed breaks") << QByteArray("a\rb\nc\r\n\r\nd")
                                  << QStringLiteral("a\r\nb\r\nc\r\n\r\nd\r\n");
    QTest::newRow("bom skipped") << QByteArray("\xEF\xBB\xBF<x/>\r\n")
                                 << QStringLiteral("<x/>\r\n");
    QTest::newRow("utf-8") << QByteArray("\xE6\xA0\x87\xE7\xAD\xBE") << QStringLiteral("标签\r\n");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("lf pair") << QByteArray("\n\r") << QStringLiteral("\r\n\r\n");
}

void TstLabelSave::formatText()
{
    QFETCH(QByteArray, saved);
    QFETCH(QString, text);
    QCOMPARE(TLabelFormatSaver::FormatText(saved), text);
}

void TstLabelSave::saveUploads()
{
    FakeBusinessServer server;
    TfrxReport report;
    fillReport(report);
    TLabelFormatSaver saver = saverFor(server);
    QVERIFY(saver.frxDesignerSaveReport(&report, false));
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('|')));
    QCOMPARE(m_chooserCalls, 0);

    const std::vector<Json> requests = requestsTo(server);
    QCOMPARE(requests.size(), size_t(1));
    const Json& r = requests[0];
    QStringList keys;
    for (const auto& item : r.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys, (QStringList{"labelId", "plugin", "pluginData", "token"}));
    QCOMPARE(r["labelId"].get<std::string>(), std::string("L-17"));
    QCOMPARE(r["plugin"].get<std::string>(), std::string("labelFormatSavePlugin"));
    QCOMPARE(r["token"].get<std::string>(), std::string("tok"));
    QStringList dataKeys;
    for (const auto& item : r["pluginData"].items())
        dataKeys << QString::fromStdString(item.key());
    QCOMPARE(dataKeys, (QStringList{"labelId", "version", "prnFormat"}));
    QCOMPARE(r["pluginData"]["labelId"].get<std::string>(), std::string("L-17"));
    QCOMPARE(r["pluginData"]["version"].get<std::string>(), std::string("3"));
    const QString prn = QString::fromStdString(r["pluginData"]["prnFormat"].get<std::string>());
    QVERIFY(prn.endsWith(QStringLiteral("\r\n")));
    QVERIFY(!prn.startsWith(QChar(0xFEFF)));
    QVERIFY(!prn.contains(QRegularExpression(QStringLiteral("[^\\r]\\n|\\r[^\\n]"))));
    QCOMPARE(prn, saver.FormatStr());

    // What was uploaded is the report: it loads back with the memo's text.
    TfrxReport back;
    QString error;
    QVERIFY2(back.LoadFromText(prn, &error), qPrintable(error));
    auto* memo = dynamic_cast<TfrxMemoView*>(back.FindObject(QStringLiteral("Memo1")));
    QVERIFY(memo);
    QCOMPARE(memo->memoText(), QStringLiteral("品名 [Items.\"Name\"]"));
}

void TstLabelSave::saveTwiceKeepsVersion()
{
    // A label the server did not hold before: a new report saved under the request's id.
    FakeBusinessServer server;
    TfrxReport report;
    TLabelFormatSaver saver = saverFor(server);
    saver.FVersion = QString();
    QVERIFY(saver.frxDesignerSaveReport(&report, false));
    fillReport(report);
    QVERIFY(saver.frxDesignerSaveReport(&report, false));
    const std::vector<Json> requests = requestsTo(server);
    QCOMPARE(requests.size(), size_t(2));
    for (const Json& r : requests) {
        QCOMPARE(r["labelId"].get<std::string>(), std::string("L-17"));
        QCOMPARE(r["pluginData"]["labelId"].get<std::string>(), std::string("L-17"));
        QCOMPARE(r["pluginData"]["version"].get<std::string>(), std::string());
    }
    QVERIFY(requests[1]["pluginData"]["prnFormat"].get<std::string>().find("Memo1") !=
            std::string::npos);
}

void TstLabelSave::saveFailureTellsUserButCountsAsSaved_data()
{
    QTest::addColumn<std::string>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("status 500") << std::string(R"({"status":500,"message":"格式太长"})")
                                << QStringList{QStringLiteral("格式太长"),
                                               TLabelFormatSaver::SaveFailedText};
    QTest::newRow("no status") << std::string(R"({"message":"x"})")
                               << QStringList{QStringLiteral("x"),
                                              TLabelFormatSaver::SaveFailedText};
}

void TstLabelSave::saveFailureTellsUserButCountsAsSaved()
{
    QFETCH(std::string, answer);
    QFETCH(QStringList, boxes);
    FakeBusinessServer server;
    server.answer(answer);
    TfrxReport report;
    fillReport(report);
    TLabelFormatSaver saver = saverFor(server);
    QString error;
    QVERIFY(saver.frxDesignerSaveReport(&report, false, &error));
    QCOMPARE(requestsTo(server).size(), size_t(1));
    // The designer's status bar gets our text with the server's message.
    QCOMPARE(error, TLabelFormatSaver::SaveFailedText + QLatin1Char(' ') + boxes.first());
    // The service's own box may word the server's message; the last box is ours.
    QVERIFY(!m_boxes.isEmpty());
    QCOMPARE(m_boxes.last(), boxes.last());
    QVERIFY2(m_boxes.join('|').contains(boxes.first()), qPrintable(m_boxes.join('|')));
}

void TstLabelSave::addressFallsBackToHost()
{
    FakeBusinessServer server;
    TfrxReport report;
    fillReport(report);
    TLabelFormatSaver saver = saverFor(server);
    saver.FHost = server.base();
    saver.FWebUrl.clear();
    QCOMPARE(saver.SaveAddress(), server.base() + QStringLiteral("/system/executeplugin"));
    QVERIFY(saver.frxDesignerSaveReport(&report, false));
    QCOMPARE(requestsTo(server).size(), size_t(1));
    QVERIFY(m_boxes.isEmpty());

    // No server at all: the transfer fails, the user sees only the save failure.
    saver.FHost = QStringLiteral("http://127.0.0.1:1");
    QVERIFY(saver.frxDesignerSaveReport(&report, false));
    QCOMPARE(m_boxes, QStringList{TLabelFormatSaver::SaveFailedText});
}

void TstLabelSave::saveAs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancelled") << QString() << false;
    QTest::newRow("with extension") << QStringLiteral("label.fr3") << true;
    QTest::newRow("without extension") << QStringLiteral("label") << true;
}

void TstLabelSave::saveAs()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    FakeBusinessServer server;
    QTemporaryDir dir;
    m_chosenName = name.isEmpty() ? QString() : dir.filePath(name);
    TfrxReport report;
    fillReport(report);
    TLabelFormatSaver saver = saverFor(server);
    QCOMPARE(saver.frxDesignerSaveReport(&report, true), saved);
    QCOMPARE(m_chooserCalls, 1);
    QCOMPARE(m_chooserFilter, QStringLiteral("报表文件 (*.fr3)"));
    QVERIFY(requestsTo(server).empty());
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), saved ? QStringList{name} : QStringList{});
    if (saved) {
        TfrxReport back;
        QVERIFY(back.LoadFromFile(dir.filePath(name)));
        QVERIFY(back.FindObject(QStringLiteral("Memo1")));
    }
}

void TstLabelSave::saveAsUnwritableFileIsNotSaved()
{
    QTemporaryDir dir;
    m_chosenName = dir.filePath(QStringLiteral("missing/label.fr3"));
    TfrxReport report;
    fillReport(report);
    TLabelFormatSaver saver;
    QVERIFY(!saver.frxDesignerSaveReport(&report, true));
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.first().startsWith(TLabelFormatSaver::SaveFailedText));
}

void TstLabelSave::fromTheDesigner()
{
    FakeBusinessServer server;
    server.answer(R"({"status":500,"message":"busy"})");
    TfrxReport report;
    fillReport(report);
    TLabelFormatSaver saver = saverFor(server);
    TfrxDesigner designer;
    designer.SetOnSaveReport([&saver](TfrxReport* r, bool saveAs, QString* error) {
        return saver.frxDesignerSaveReport(r, saveAs, error);
    });
    DesignerWindow window(report, designer);
    window.show();
    window.scene()->select(dynamic_cast<TfrxView*>(report.FindObject(QStringLiteral("Memo1"))));
    window.scene()->nudgeSelection(QPointF(5, 0), false);
    QVERIFY(window.document().isModified());

    // Save As cancelled: nothing written, nothing sent, still changed.
    QVERIFY(!window.saveAs());
    QCOMPARE(m_chooserCalls, 1);
    QVERIFY(window.document().isModified());
    QVERIFY(requestsTo(server).empty());

    // Save with a failing server: the user is told, the designer counts it as saved.
    QVERIFY(window.save());
    QVERIFY(!window.document().isModified());
    QCOMPARE(m_boxes.last(), TLabelFormatSaver::SaveFailedText);
    const std::vector<Json> requests = requestsTo(server);
    QCOMPARE(requests.size(), size_t(1));
    TfrxReport uploaded;
    QVERIFY(uploaded.LoadFromText(
        QString::fromStdString(requests[0]["pluginData"]["prnFormat"].get<std::string>())));
    auto* memo = dynamic_cast<TfrxView*>(uploaded.FindObject(QStringLiteral("Memo1")));
    QVERIFY(memo);
    QCOMPARE(memo->left(), 15.0);
}

QTEST_MAIN(TstLabelSave)
#include "tst_label_save.moc"
