#include "host/TQvrExtension.h"

#include "common/IniFile.h"
#include "common/NarrowCodePage.h"
#include "common/TUSystem.h"
#include "framework/TPluginManager.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

const QString TQvrExtension::DemoFileName = QStringLiteral("Demo.txt");

QString TQvrExtension::DumpText(const QString& Params)
{
    auto json = nlohmann::ordered_json::parse(Params.toStdString(), nullptr, false, true);
    if (!json.is_object() || !json.contains("token"))
        return Params;
    // A token is a secret: the dump keeps its member but not its value, as the error log does.
    json["token"] = "";
    return QString::fromStdString(
        json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

QString TQvrExtension::DoPlugin(const QString& DllName, const QString& plugInName,
                                const QString& Params)
{
    const IniFile settings(TUSystem::GetConfigPath() + QStringLiteral("Ferrovane.ini"));
    if (settings.readString(QStringLiteral("Setting"), QStringLiteral("PrintDemoTxt"),
                            QStringLiteral("0")) == QLatin1String("1")) {
        QSaveFile dump(TUSystem::GetStatePath() + DemoFileName);
        if (!dump.open(QIODevice::WriteOnly) ||
            dump.write(NarrowCodePage::encode(DumpText(Params))) < 0 || !dump.commit()) {
            throw std::runtime_error(QStringLiteral("无法写入%1：%2")
                                         .arg(dump.fileName(), dump.errorString())
                                         .toStdString());
        }
    }

    const std::unique_ptr<TPlugin> plugin =
        TPluginManager::GetPlugin(QCoreApplication::instance(), DllName, plugInName);
    if (!plugin)
        return TPlugin::Envelope(QStringLiteral("获取Plugin失败"));
    // The object goes with the unique_ptr, also when Execute throws.
    return plugin->Execute(Params);
}
