#include "framework/TPluginManager.h"

#include "common/NarrowCodePage.h"
#include "common/TUSystem.h"
#include "framework/TQvrCommonVar.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <stdexcept>

namespace {

class TFirst : public TPlugin
{
public:
    using TPlugin::TPlugin;
    QString Execute(const QString&) override { return QStringLiteral("first"); }
};

class TSecond : public TPlugin
{
public:
    using TPlugin::TPlugin;
    QString Execute(const QString&) override { return QStringLiteral("second"); }
};

class TRaising : public TPlugin
{
public:
    using TPlugin::TPlugin;
    QString Execute(const QString& params) override
    {
        if (params == QLatin1String("int"))
            throw 42;
        throw std::runtime_error(params.toStdString());
    }
};

QString text(const nlohmann::json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// Registered while this test program starts, like a library's plug-ins.
FERROVANE_REGISTER_PLUGIN("LblPrint", TFirst)
FERROVANE_REGISTER_PLUGIN("lblprint", TSecond)
FERROVANE_REGISTER_PLUGIN("LblPrint", TSecond)
FERROVANE_REGISTER_PLUGIN("Other", TSecond)

class TestPluginManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_appDir;
    TQvrCommonVar* m_commonVar = nullptr;

    QString logText() const
    {
        QFile file(m_appDir.filePath(QStringLiteral("FerrovaneError.Log")));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return NarrowCodePage::decode(file.readAll());
    }

    void clearLog() { QFile::remove(m_appDir.filePath(QStringLiteral("FerrovaneError.Log"))); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_appDir.isValid());
        for (const char* name : {"Slatejet.so", "NoExport.so"}) {
            QVERIFY(QFile::copy(QStringLiteral(FERROVANE_TEST_PLUGIN_DIR "/") + name,
                                m_appDir.filePath(QString::fromLatin1(name))));
        }
        TUSystem::OverrideAppPathForTesting(m_appDir.path());
        m_commonVar = new TQvrCommonVar(m_appDir.filePath(QStringLiteral("Ferrovane.ini")));
        TPluginManager::SetCommonVar(m_commonVar);
    }

    void cleanupTestCase()
    {
        TPluginManager::SetCommonVar(nullptr);
        delete m_commonVar;
        TUSystem::OverrideAppPathForTesting(QString());
    }

    void registrationKeepsFirstOfEqualNames()
    {
        QCOMPARE(TPluginManager::GetRegisterPluginList(),
                 (QStringList{QStringLiteral("LblPrint"), QStringLiteral("Other")}));
    }

    void lookupIgnoresCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer"); // empty: no object
        QTest::newRow("as registered") << "LblPrint"
                                       << "first";
        QTest::newRow("capitals") << "LBLPRINT"
                                  << "first";
        QTest::newRow("small") << "lblprint"
                               << "first";
        QTest::newRow("second entry") << "other"
                                      << "second";
        QTest::newRow("unknown") << "LblPrint2"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void lookupIgnoresCase()
    {
        QFETCH(QString, name);
        QFETCH(QString, answer);
        const auto plugin = TPluginManager::CreateRegisterPlugin(nullptr, name);
        QCOMPARE(plugin != nullptr, !answer.isEmpty());
        if (plugin)
            QCOMPARE(plugin->Execute(QString()), answer);
    }

    void baseExecuteAnswersEmpty()
    {
        TPlugin plugin;
        QVERIFY(plugin.Execute(QStringLiteral("{}")).isEmpty());
        QVERIFY(plugin.DoPlugin(QStringLiteral("{}")).isEmpty());
    }

    void doPluginTurnsAFailureIntoTheEnvelope()
    {
        clearLog();
        TRaising plugin;
        const QString answer = plugin.DoPlugin(QStringLiteral("打印机离线"));
        const auto json = nlohmann::json::parse(answer.toStdString());
        QCOMPARE(json.size(), 2u);
        QCOMPARE(text(json["isSucceed"]), QStringLiteral("false"));
        QCOMPARE(text(json["returnMessage"]), QStringLiteral("插件执行错误！请查看本地日志。"));
        QVERIFY(!answer.contains(QLatin1Char(' ')));
        QVERIFY(answer.contains(QStringLiteral("插件执行错误")));
        const QString log = logText();
        QVERIFY2(log.contains(QStringLiteral("TPlugin.DoPlugin")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("  错误信息:打印机离线")), qPrintable(log));
    }

    void doPluginPassesFailuresWithoutMessage()
    {
        TRaising plugin;
        bool passed = false;
        try {
            plugin.DoPlugin(QStringLiteral("int"));
        } catch (int) {
            passed = true;
        }
        QVERIFY(passed);
    }

    void getPluginFailures_data()
    {
        QTest::addColumn<QString>("dll");
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("record"); // empty: no record expected
        QTest::newRow("missing library")
            << "Nowhere"
            << "FastPrint" << QStringLiteral("文件Nowhere.so打开失败。");
        QTest::newRow("library without export")
            << "NoExport"
            << "Missing" << QStringLiteral("无法从NoExport中获取插件Missing。");
        QTest::newRow("name not registered") << "Slatejet"
                                             << "Card"
                                             << "";
    }

    void getPluginFailures()
    {
        QFETCH(QString, dll);
        QFETCH(QString, plugin);
        QFETCH(QString, record);
        clearLog();
        QCOMPARE(TPluginManager::GetPlugin(qApp, dll, plugin), nullptr);
        const QString log = logText();
        if (record.isEmpty()) {
            QVERIFY2(log.isEmpty(), qPrintable(log));
        } else {
            QCOMPARE(log.count(QStringLiteral("位置：PluginManager.GetPlugin")), 1);
            QVERIFY2(log.contains(QStringLiteral("原因：\r") + record), qPrintable(log));
        }
    }

    void libraryWithoutExportStaysLoaded()
    {
        const QByteArray path = QFile::encodeName(m_appDir.filePath(QStringLiteral("NoExport.so")));
        QVERIFY(::dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD) != nullptr);
    }

    void twoRequestsGiveTwoObjectsFromOneLibrary()
    {
        const auto first = TPluginManager::GetPlugin(qApp, QStringLiteral("Slatejet"),
                                                     QStringLiteral("fastprint"));
        const auto second = TPluginManager::GetPlugin(qApp, QStringLiteral("Slatejet"),
                                                      QStringLiteral("FastPrint"));
        QVERIFY(first && second);
        QVERIFY(first.get() != second.get());
        const auto a =
            nlohmann::json::parse(first->Execute(QStringLiteral("{\"identity\":1}")).toStdString());
        const auto b = nlohmann::json::parse(
            second->Execute(QStringLiteral("{\"identity\":1}")).toStdString());
        QCOMPARE(text(a["library"]), text(b["library"]));
        QCOMPARE(a["loads"].get<int>(), 1);
        QVERIFY(text(a["object"]) != text(b["object"]));
        // The library received the host's application and common variables.
        QCOMPARE(text(a["owner"]), QString::fromLatin1(qApp->metaObject()->className()));
        QCOMPARE(a["commonVar"].get<bool>(), true);
        // Its registry is its own: this program's names are not in it and vice versa.
        QCOMPARE(
            TPluginManager::GetPlugin(qApp, QStringLiteral("Slatejet"), QStringLiteral("LblPrint")),
            nullptr);
        QCOMPARE(TPluginManager::CreateRegisterPlugin(nullptr, QStringLiteral("FastPrint")),
                 nullptr);
    }

    void onlyTheExportIsVisible()
    {
        void* library = ::dlopen(
            QFile::encodeName(m_appDir.filePath(QStringLiteral("Slatejet.so"))).constData(),
            RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(library);
        QVERIFY(::dlsym(library, "GetDllPluginCall"));
        QVERIFY(!::dlsym(library, "_ZN14TPluginManager14RegisterPluginERK7QStringSt8functionIFSt10u"
                                  "nique_ptrI7TPluginSt14default_deleteIS5_EEP7QObjectEE"));
        QVERIFY(!::dlsym(library, "_ZN7TPlugin8DoPluginERK7QString"));
    }
};

QTEST_MAIN(TestPluginManager)
#include "tst_pluginmanager.moc"
