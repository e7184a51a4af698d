#include "host/TQvrExtension.h"

#include "common/IniFile.h"
#include "common/NarrowCodePage.h"
#include "common/Settings.h"
#include "common/TUSystem.h"
#include "framework/TPluginManager.h"
#include "host/TokenBlanker.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <stdexcept>

const QString TQvrExtension::DemoFileName = QStringLiteral("Demo.txt");

QString TQvrExtension::DumpText(const QString& Params)
{
    // A token is a secret: the dump keeps the request as sent but not the token's value.
    return TokenBlanker::blank(Params);
}

QString TQvrExtension::DoPlugin(const QString& DllName, const QString& plugInName,
                                const QString& Params)
{
    if (Settings().flag(Settings::PrintDemoTxt)) {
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
