#include "framework/TPluginManager.h"

namespace {

class TNoExportPlugin : public TPlugin
{
public:
    using TPlugin::TPlugin;
};

} // namespace

FERROVANE_REGISTER_PLUGIN("Missing", TNoExportPlugin)
