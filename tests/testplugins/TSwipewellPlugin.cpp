// "Card": answers a JSON object written loosely (spaces, line breaks) around the parameters.
#include "framework/TDllPluginCall.h"
#include "framework/TPluginManager.h"

#include <nlohmann/json.hpp>

namespace {

class TSwipewellPlugin : public TPlugin
{
public:
    using TPlugin::TPlugin;

    QString Execute(const QString& params) override
    {
        const std::string quoted = nlohmann::json(params.toStdString()).dump();
        return QString::fromStdString("{ \"card\" : \"读卡\" ,\r\n  \"params\" : " + quoted +
                                      " ,\n \"n\" : [ 1 , 2.5 , true , null ] }\n");
    }
};

} // namespace

FERROVANE_REGISTER_PLUGIN("Card", TSwipewellPlugin)
FERROVANE_PLUGIN_EXPORT()
