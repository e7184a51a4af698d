#pragma once

#include "framework/TPlugin.h"

class IQvrCommonVar;
class QObject;

// The one export of a plug-in library, "GetDllPluginCall". The host owns the name for the
// call; the returned object (or null) belongs to the host from then on.
namespace TDllPluginCall {

using Function = TPlugin* (*)(QObject* application, const char16_t* pluginName,
                              IQvrCommonVar* commonVar);
inline constexpr char ExportName[] = "GetDllPluginCall";

// Body of the export: adopts the host's application, keeps the first common variables and
// asks this library's registry for the plug-in.
TPlugin* Call(QObject* application, const char16_t* pluginName, IQvrCommonVar* commonVar);

// The application the library's windows belong to: the host's after the first call.
QObject* Application();

} // namespace TDllPluginCall

// Defines the export in a plug-in library; the only symbol the library makes visible.
#define FERROVANE_PLUGIN_EXPORT()                                                                  \
    extern "C" __attribute__((visibility("default"))) TPlugin* GetDllPluginCall(                   \
        QObject* application, const char16_t* pluginName, IQvrCommonVar* commonVar)                \
    {                                                                                              \
        return TDllPluginCall::Call(application, pluginName, commonVar);                           \
    }
