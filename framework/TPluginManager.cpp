#include "framework/TPluginManager.h"

#include "common/TUApp.h"
#include "common/TUSystem.h"
#include "framework/TDllPluginCall.h"

#include <QFile>

#include <dlfcn.h>

namespace {

// Created by the first registration, destroyed with the module.
std::unique_ptr<TPluginManager>& registry()
{
    static std::unique_ptr<TPluginManager> instance;
    return instance;
}

IQvrCommonVar* moduleCommonVar = nullptr;

} // namespace

void TPluginManager::RegisterPlugin(const QString& pluginName, TPluginClass plugin)
{
    auto& manager = registry();
    if (!manager)
        manager = std::make_unique<TPluginManager>();
    for (const auto& entry : std::as_const(manager->FPlugins)) {
        if (entry.first.compare(pluginName, Qt::CaseInsensitive) == 0)
            return;
    }
    manager->FPlugins.append({pluginName, std::move(plugin)});
}

std::unique_ptr<TPlugin> TPluginManager::CreateRegisterPlugin(QObject* AOwner,
                                                              const QString& pluginName)
{
    const auto& manager = registry();
    if (!manager)
        return nullptr;
    for (const auto& entry : std::as_const(manager->FPlugins)) {
        if (entry.first.compare(pluginName, Qt::CaseInsensitive) == 0)
            return entry.second ? entry.second(AOwner) : nullptr;
    }
    return nullptr;
}

QStringList TPluginManager::GetRegisterPluginList()
{
    QStringList names;
    if (const auto& manager = registry()) {
        for (const auto& entry : std::as_const(manager->FPlugins))
            names.append(entry.first);
    }
    return names;
}

std::unique_ptr<TPlugin> TPluginManager::GetPlugin(QObject* application, const QString& dllName,
                                                   const QString& pluginName)
{
    const QString fileName = dllName + QStringLiteral(".so");
    const QString besideHost = TUSystem::GetAppPath() + fileName;
    const QByteArray target = QFile::encodeName(QFile::exists(besideHost) ? besideHost : fileName);
    // Never closed: the library stays until the process ends, and each call only raises
    // the loader's count.
    void* library = ::dlopen(target.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The loader's reason on a line of its own: a library that is present but does not
        // load (a missing symbol or dependency) is otherwise hard to tell from a missing one.
        const char* reason = ::dlerror();
        QString content = QStringLiteral("文件%1打开失败。").arg(fileName);
        if (reason)
            content += QStringLiteral("\r\n") + QString::fromLocal8Bit(reason);
        TUApp::WriteLocalErrLog(QStringLiteral("PluginManager.GetPlugin"), content);
        return nullptr;
    }
    auto call =
        reinterpret_cast<TDllPluginCall::Function>(::dlsym(library, TDllPluginCall::ExportName));
    if (!call) {
        TUApp::WriteLocalErrLog(QStringLiteral("PluginManager.GetPlugin"),
                                QStringLiteral("无法从%1中获取插件%2。").arg(dllName, pluginName));
        return nullptr;
    }
    // The name crosses as a zero-terminated UTF-16 string that the host owns for the call.
    const QString name = pluginName;
    return std::unique_ptr<TPlugin>(
        call(application, reinterpret_cast<const char16_t*>(name.utf16()), CommonVar()));
}

bool TPluginManager::LibraryPresent(const QString& dllName)
{
    const QString fileName = dllName + QStringLiteral(".so");
    if (QFile::exists(TUSystem::GetAppPath() + fileName))
        return true;
    void* loaded = ::dlopen(QFile::encodeName(fileName).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!loaded)
        return false;
    ::dlclose(loaded); // gives back only the count this look-up took
    return true;
}

IQvrCommonVar* TPluginManager::CommonVar()
{
    return moduleCommonVar;
}

void TPluginManager::SetCommonVar(IQvrCommonVar* commonVar)
{
    moduleCommonVar = commonVar;
}
