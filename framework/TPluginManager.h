#pragma once

#include "framework/TPlugin.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IQvrCommonVar;
class QObject;

// A registered plug-in class: makes a new object given its owner.
using TPluginClass = std::function<std::unique_ptr<TPlugin>(QObject* AOwner)>;

// The registry of one module (the host or one plug-in library), plus the host's loader.
// Each module has its own registry: the framework is linked statically into every module
// and plug-in libraries keep its symbols local.
class TPluginManager
{
public:
    template <class T> static TPluginClass ClassOf()
    {
        return
            [](QObject* owner) -> std::unique_ptr<TPlugin> { return std::make_unique<T>(owner); };
    }

    // First registration of a name wins; names compare without letter case. Creates the
    // registry on first use.
    static void RegisterPlugin(const QString& pluginName, TPluginClass plugin);
    // A new object of the class registered under pluginName, or null (also without registry).
    static std::unique_ptr<TPlugin> CreateRegisterPlugin(QObject* AOwner,
                                                         const QString& pluginName);
    // Registered names in registration order; empty while the module registered nothing.
    static QStringList GetRegisterPluginList();

    // Loads "<dllName>.so" (the program's folder first, then the system's search) and asks its
    // GetDllPluginCall for pluginName. Null when the library or its export is missing (each
    // with a record in the error log) or when the library did not register the name (no
    // record). Libraries stay loaded until the process ends.
    static std::unique_ptr<TPlugin> GetPlugin(QObject* application, const QString& dllName,
                                              const QString& pluginName);

    // Whether GetPlugin would find "<dllName>.so" without loading it now: the file lies in the
    // program's folder, or the library is loaded already.
    static bool LibraryPresent(const QString& dllName);

    // The common variables of this module: set by the host at start, kept by a library from
    // the first call of its export; passed on by GetPlugin.
    static IQvrCommonVar* CommonVar();
    static void SetCommonVar(IQvrCommonVar* commonVar);

private:
    QList<QPair<QString, TPluginClass>> FPlugins;
};

#define FERROVANE_PLUGIN_CONCAT2(a, b) a##b
#define FERROVANE_PLUGIN_CONCAT(a, b) FERROVANE_PLUGIN_CONCAT2(a, b)
// Registers Class under Name while the module loads.
#define FERROVANE_REGISTER_PLUGIN(Name, Class)                                                     \
    namespace {                                                                                    \
    const bool FERROVANE_PLUGIN_CONCAT(ferrovaneRegistered, __LINE__) =                            \
        (TPluginManager::RegisterPlugin(QStringLiteral(Name), TPluginManager::ClassOf<Class>()),   \
         true);                                                                                    \
    }
