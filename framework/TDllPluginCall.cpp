#include "framework/TDllPluginCall.h"

#include "framework/TPluginManager.h"

#include <QCoreApplication>

namespace {

// Host and libraries share one Qt, so the library's own application is already the host's;
// it is still recorded so that plug-ins hand their windows to the caller's object.
QObject* libraryApplication = nullptr;

} // namespace

TPlugin* TDllPluginCall::Call(QObject* application, const char16_t* pluginName,
                              IQvrCommonVar* commonVar)
{
    if (application && libraryApplication != application)
        libraryApplication = application;
    // The first reference stays for the library's life; the host outlives its libraries.
    if (!TPluginManager::CommonVar())
        TPluginManager::SetCommonVar(commonVar);
    const QString name = pluginName ? QString::fromUtf16(pluginName) : QString();
    return TPluginManager::CreateRegisterPlugin(application, name).release();
}

QObject* TDllPluginCall::Application()
{
    return libraryApplication ? libraryApplication : QCoreApplication::instance();
}
