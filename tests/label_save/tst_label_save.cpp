#include "common/ui/TUAppUi.h"
#include "framework/TQvrComService.h"
#include "plugins/label/FormatDefaults.h"
#include "plugins/label/TLabelBinding.h"
#include "plugins/label/TLabelFormatSaver.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/TfrxDesigner.h"
#include "tests/support/FakeBusinessServer.h"
#include "tests/support/LoopbackHttpServer.h"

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
    void failedUploadIsNotSaved_data();
    void failedUploadIsNotSaved();
    void addressFallsBackToHost();
    void saveAs_data();
    void saveAs();
    void saveAsUnwritableFileIsNotSaved();
    void fromTheDesigner();
    void saveKeepsFormatDefaults();
    void requestVariablesOfNewLabelAreNotStored();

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
    TUAppUi::SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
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
    TUAppUi::SetMessageBoxAnswerer(nullptr);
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
    saver.webUrl = server.base();
    saver.host = QStringLiteral("http://127.0.0.1:1");
    saver.labelId = QStringLiteral("L-17");
    saver.version = QStringLiteral("3");
    saver.token = QStringLiteral("tok");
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
    saver.version = QString();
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

void TstLabelSave::failedUploadIsNotSaved_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::string>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("status 500 with a message")
        << QStringLiteral("answer") << std::string(R"({"status":500,"message":"格式太长"})")
        << QStringLiteral("业务服务器没有保存格式（状态 500）：格式太长");
    QTest::newRow("no status") << QStringLiteral("answer") << std::string(R"({"message":"x"})")
                               << QStringLiteral("业务服务器的应答没有状态：x");
    QTest::newRow("server down") << QStringLiteral("down") << std::string()
                                 << QStringLiteral("无法连接业务服务器");
    QTest::newRow("transfer time-out") << QStringLiteral("trickle") << std::string()
                                       << QStringLiteral("业务服务器在限定时间内没有答完");
}

void TstLabelSave::failedUploadIsNotSaved()
{
    QFETCH(QString, kind);
    QFETCH(std::string, answer);
    QFETCH(QString, reason);
    FakeBusinessServer server;
    LoopbackHttpServer slow;
    const HttpLimits limits = TQvrComService::Limits();
    HttpLimits shortLimits = limits;
    shortLimits.deadline = std::chrono::milliseconds(1500);
    TQvrComService::SetLimits(shortLimits);
    TfrxReport report;
    fillReport(report);
    TLabelFormatSaver saver = saverFor(server);
    if (kind == QLatin1String("answer")) {
        server.answer(answer);
    } else if (kind == QLatin1String("down")) {
        saver.webUrl = QStringLiteral("http://127.0.0.1:1");
    } else {
        slow.serveTrickle("/system/executeplugin", std::chrono::milliseconds(200));
        QVERIFY(slow.start());
        saver.webUrl = slow.url();
    }
    QString error;
    const bool saved = saver.frxDesignerSaveReport(&report, false, &error);
    TQvrComService::SetLimits(limits);
    // Not stored is not saved: the designer keeps the change and asks what to do.
    QVERIFY(!saved);
    QVERIFY2(error.startsWith(TLabelFormatSaver::SaveFailedText + QLatin1Char(' ')),
             qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // The saver shows no box of its own: the designer shows one with the choices.
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('|')));
    if (kind == QLatin1String("answer"))
        QCOMPARE(requestsTo(server).size(), size_t(1));
}

void TstLabelSave::addressFallsBackToHost()
{
    FakeBusinessServer server;
    TfrxReport report;
    fillReport(report);
    TLabelFormatSaver saver = saverFor(server);
    saver.host = server.base();
    saver.webUrl.clear();
    QCOMPARE(saver.SaveAddress(), server.base() + QStringLiteral("/system/executeplugin"));
    QVERIFY(saver.frxDesignerSaveReport(&report, false));
    QCOMPARE(requestsTo(server).size(), size_t(1));
    QVERIFY(m_boxes.isEmpty());

    // No server at all: the transfer fails and the save does not count.
    saver.host = QStringLiteral("http://127.0.0.1:1");
    QVERIFY(!saver.frxDesignerSaveReport(&report, false));
    QVERIFY(m_boxes.isEmpty());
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

    // Save with a failing server: the user is told why and the change stays.
    QVERIFY(!window.save());
    QVERIFY(window.document().isModified());
    QVERIFY(window.isWindowModified());
    QVERIFY2(m_boxes.last().startsWith(TLabelFormatSaver::SaveFailedText),
             qPrintable(m_boxes.last()));
    QVERIFY2(m_boxes.last().contains(QStringLiteral("busy")), qPrintable(m_boxes.last()));
    const std::vector<Json> requests = requestsTo(server);
    QCOMPARE(requests.size(), size_t(1));
    TfrxReport uploaded;
    QVERIFY(uploaded.LoadFromText(
        QString::fromStdString(requests[0]["pluginData"]["prnFormat"].get<std::string>())));
    auto* memo = dynamic_cast<TfrxView*>(uploaded.FindObject(QStringLiteral("Memo1")));
    QVERIFY(memo);
    QCOMPARE(memo->left(), 15.0);

    // The server takes it now: the mark goes.
    server.answer(R"({"status":200})");
    QVERIFY(window.save());
    QVERIFY(!window.document().isModified());
}

namespace {
// The demo's product label bound to the sample request, as the plug-in binds it.
struct BoundSample
{
    TfrxReport report;
    TClientDataSet master;
    std::unique_ptr<TLabelBinding> binding;
    QString format;

    bool bind(const QString& formatText)
    {
        format = formatText;
        QFile requestFile(
            QStringLiteral(FERROVANE_SOURCE_DIR "/tools/demoserver/sample-request.json"));
        if (!requestFile.open(QIODevice::ReadOnly))
            return false;
        const auto request = nlohmann::ordered_json::parse(requestFile.readAll().toStdString());
        binding = std::make_unique<TLabelBinding>(report);
        QString error;
        return binding->Bind(request, format, master, nullptr, &error);
    }
};

QString productFormat()
{
    QFile file(QStringLiteral(FERROVANE_SOURCE_DIR "/tools/demoserver/labels/product-cn.fr3"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList linesOf(const QByteArray& text)
{
    return QString::fromUtf8(text).split(QStringLiteral("\r\n"));
}
} // namespace

void TstLabelSave::saveKeepsFormatDefaults()
{
    BoundSample sample;
    QVERIFY(sample.bind(productFormat()));
    // The request's value fills the view.
    QCOMPARE(sample.report.Variables().Value(QStringLiteral("店铺名称")),
             QStringLiteral("'铁风超市'"));
    const FormatDefaults defaults(sample.format, sample.report);
    TfrxReport original;
    QVERIFY(original.LoadFromText(sample.format));

    // Nothing changed: what is stored is the format as the server sent it.
    const QByteArray unchanged = defaults.storableData(sample.report);
    QCOMPARE(linesOf(unchanged), linesOf(original.SaveToData()));
    TfrxReport stored;
    QVERIFY(stored.LoadFromData(unchanged));
    QCOMPARE(stored.Variables().Value(QStringLiteral("店铺名称")),
             QStringLiteral("'Ferrovane 演示店'"));
    QCOMPARE(stored.DataSets().Count(), 1);

    // One object moved: that object's line is the only difference.
    auto* name = dynamic_cast<TfrxView*>(sample.report.FindObject(QStringLiteral("memName")));
    QVERIFY(name);
    name->setRect(name->rect().translated(4, 0));
    const QStringList before = linesOf(original.SaveToData());
    const QStringList after = linesOf(defaults.storableData(sample.report));
    QCOMPARE(after.size(), before.size());
    QStringList differing;
    for (int i = 0; i < before.size(); ++i) {
        if (before[i] != after[i])
            differing << after[i].trimmed().section(QLatin1Char(' '), 1, 1);
    }
    QCOMPARE(differing, QStringList{QStringLiteral("Name=\"memName\"")});

    // A variable the user changed in the designer keeps the user's value.
    sample.report.Variables().SetValue(QStringLiteral("店铺名称"), QStringLiteral("'新店'"));
    TfrxReport edited;
    QVERIFY(edited.LoadFromData(defaults.storableData(sample.report)));
    QCOMPARE(edited.Variables().Value(QStringLiteral("店铺名称")), QStringLiteral("'新店'"));
    QCOMPARE(edited.Variables().IndexOf(QStringLiteral("承运商")), -1);
}

void TstLabelSave::requestVariablesOfNewLabelAreNotStored()
{
    // A label the server does not hold: the request's variables and sources fill the view;
    // the stored format lists only the source its layout uses.
    BoundSample sample;
    QVERIFY(sample.bind(QString()));
    QVERIFY(sample.report.Variables().IndexOf(QStringLiteral("店铺名称")) >= 0);
    fillReport(sample.report);
    auto* memo = static_cast<TfrxMemoView*>(sample.report.FindObject(QStringLiteral("Memo1")));
    memo->setMemoText(QStringLiteral("[Goods.\"品名\"]"));
    const FormatDefaults defaults(sample.format, sample.report);
    TfrxReport stored;
    QVERIFY(stored.LoadFromData(defaults.storableData(sample.report)));
    QCOMPARE(stored.Variables().Count(), 0);
    QCOMPARE(stored.DataSets().Count(), 1);
    QCOMPARE(stored.DataSets().Items(0).dataSetName, QStringLiteral("Goods"));
}

QTEST_MAIN(TstLabelSave)
#include "tst_label_save.moc"
