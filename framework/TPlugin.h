#pragma once

// How a plug-in library is written (a complete one, minus the work itself):
//
//     #include "framework/TDllPluginCall.h"
//     #include "framework/TPluginManager.h"
//
//     class TTagwright : public TPlugin
//     {
//     public:
//         using TPlugin::TPlugin;
//         QString Execute(const QString& params) override; // JSON text in, JSON text out
//     };
//     FERROVANE_REGISTER_PLUGIN("LblPrint", TTagwright) // runs when the library loads
//     FERROVANE_PLUGIN_EXPORT()                           // the one export, GetDllPluginCall
//
// and in CMake: ferrovane_add_plugin(Tagwright SOURCES ... LIBS ...), which builds
// "Tagwright.so" with hidden symbols except the export. Execute runs on the host's GUI thread;
// throw a std::exception (message in UTF-8) to fail the request. The host's common variables
// are TPluginManager::CommonVar() inside the library.

#include <QString>

class QObject;

// Base of every plug-in: one object per request, created by the library's registry and
// destroyed by the host right after Execute.
class TPlugin
{
public:
    // AOwner owns windows the plug-in opens; through the factory it is the host's application.
    explicit TPlugin(QObject* AOwner = nullptr);
    virtual ~TPlugin();

    TPlugin(const TPlugin&) = delete;
    TPlugin& operator=(const TPlugin&) = delete;

    // The plug-in's work; the base answers an empty text.
    virtual QString Execute(const QString& params);

    // Execute, with a failure that carries a message turned into a log record and the
    // envelope; failures without a message (not a std::exception) pass on.
    QString DoPlugin(const QString& params);

    // The framework's failure answer: {"isSucceed":"false","returnMessage":message}, compact,
    // non-ASCII as it is.
    static QString Envelope(const QString& message);
};
