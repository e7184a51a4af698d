#include "framework/TPlugin.h"

#include "common/TUApp.h"

#include <nlohmann/json.hpp>

#include <exception>

TPlugin::TPlugin(QObject* AOwner)
{
    Q_UNUSED(AOwner);
}

TPlugin::~TPlugin() = default;

QString TPlugin::Execute(const QString& params)
{
    Q_UNUSED(params);
    return QString();
}

QString TPlugin::DoPlugin(const QString& params)
{
    try {
        return Execute(params);
    } catch (const std::exception& e) {
        TUApp::WriteLocalErrLog(QStringLiteral("TPlugin.DoPlugin"),
                                QStringLiteral("  错误信息:") + QString::fromUtf8(e.what()));
        return Envelope(QStringLiteral("插件执行错误！请查看本地日志。"));
    }
}

QString TPlugin::Envelope(const QString& message)
{
    nlohmann::ordered_json envelope;
    envelope["isSucceed"] = "false";
    envelope["returnMessage"] = message.toStdString();
    return QString::fromStdString(
        envelope.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
