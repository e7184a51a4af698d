#include "host/gateway/TMyThread.h"

#include "host/gateway/LenientJson.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>
#include <stdexcept>

const QString TMyThread::StoppedMessage = QStringLiteral("扩展坞服务已停止，插件调用未完成。");

struct TMyThread::PendingCall
{
    bool running = false;
    bool done = false;
    bool abandoned = false;
    bool ownsGate = false; // the worker left while the call ran
    std::exception_ptr failure;
};

TMyThread::TMyThread(PluginCall pluginCall, QObject* parent)
    : QObject(parent), FPluginCall(std::move(pluginCall))
{
}

TMyThread::~TMyThread() = default;

void TMyThread::acquireGate()
{
    std::unique_lock lock(FMutex);
    ++FWaiting;
    FChanged.wait(lock, [this] { return !FGateTaken || FCancelled; });
    --FWaiting;
    if (FCancelled)
        throw std::runtime_error(StoppedMessage.toStdString());
    FGateTaken = true;
}

void TMyThread::releaseGate()
{
    {
        std::lock_guard lock(FMutex);
        FGateTaken = false;
    }
    FChanged.notify_all();
}

QString TMyThread::Call(const QString& method, const QString& params, const QString& dllName,
                        const QString& pluginInName)
{
    acquireGate();
    struct GateGuard
    {
        TMyThread* self;
        bool handedOver = false;
        ~GateGuard()
        {
            if (!handedOver)
                self->releaseGate();
        }
    } guard{this};

    FMethod = method;
    FParams = params;
    FDllName = dllName;
    FPluginInName = pluginInName;
    Execute(guard.handedOver);

    QString text;
    QString error;
    if (!AnswerText(FRtn, &text, &error))
        throw std::runtime_error((FRtnError.isEmpty() ? error : FRtnError).toStdString());
    return text;
}

void TMyThread::Execute(bool& gateHandedOver)
{
    auto call = std::make_shared<PendingCall>();
    QMetaObject::invokeMethod(
        this, [this, call] { runOnGuiThread(call); }, Qt::QueuedConnection);

    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return call->done || FCancelled; });
    if (!call->done) {
        call->abandoned = true;
        // A call that already runs keeps the gate until it returns; one still queued never
        // starts, and the gate opens when the worker leaves.
        call->ownsGate = call->running;
        gateHandedOver = call->running;
        throw std::runtime_error(StoppedMessage.toStdString());
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
}

void TMyThread::runOnGuiThread(const std::shared_ptr<PendingCall>& call)
{
    {
        std::lock_guard lock(FMutex);
        if (call->abandoned)
            return;
        call->running = true;
    }
    std::exception_ptr failure;
    try {
        InvokePlugin();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(FMutex);
        call->running = false;
        call->done = true;
        call->failure = failure;
        if (call->ownsGate)
            FGateTaken = false;
    }
    FChanged.notify_all();
}

void TMyThread::InvokePlugin()
{
    FRtn = nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    FRtnError.clear();
    const QString result = FPluginCall ? FPluginCall(FDllName, FPluginInName, FParams) : QString();
    // Anything unreadable is kept as "no value", which the worker reports.
    FRtn = ParseAnswer(result, &FRtnError);
}

nlohmann::ordered_json TMyThread::ParseAnswer(const QString& answer, QString* error)
{
    QString reason;
    nlohmann::ordered_json value = LenientJson::Parse(answer.toStdString(), &reason);
    if (value.is_discarded() && error)
        *error = QStringLiteral("插件返回的结果不是有效的JSON文本：%1").arg(reason);
    return value;
}

void TMyThread::Cancel()
{
    {
        std::lock_guard lock(FMutex);
        FCancelled = true;
    }
    FChanged.notify_all();
}

void TMyThread::Resume()
{
    std::lock_guard lock(FMutex);
    FCancelled = false;
}

bool TMyThread::IsBusy() const
{
    std::lock_guard lock(FMutex);
    return FGateTaken;
}

int TMyThread::WaitingForGate() const
{
    std::lock_guard lock(FMutex);
    return FWaiting;
}

void TMyThread::ReleaseRtn()
{
    FRtn = nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    FRtnError.clear();
}

bool TMyThread::AnswerText(const nlohmann::ordered_json& value, QString* text, QString* error)
{
    using Json = nlohmann::ordered_json;
    if (value.is_discarded()) {
        if (error)
            *error = QStringLiteral("插件返回的结果不是有效的JSON文本。");
        return false;
    }
    if (value.is_null())
        *text = QString();
    else if (value.is_string())
        *text = QString::fromStdString(value.get<std::string>());
    else
        // Control characters inside strings are escaped as JSON requires, so the page can
        // parse the answer.
        *text = QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    return true;
}
