// The library's initialisation registers the plug-in; GetDllPluginCall is its one export.
#include "framework/TDllPluginCall.h"
#include "framework/TPluginManager.h"
#include "plugins/label/TTagwright.h"

FERROVANE_REGISTER_PLUGIN("LblPrint", TTagwright)
FERROVANE_PLUGIN_EXPORT()
