#include "host/gateway/TMyThread.h"

#include "common/JsonText.h"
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
    : QObject(parent), m_pluginCall(std::move(pluginCall))
{
}

TMyThread::~TMyThread() = default;

void TMyThread::acquireGate()
{
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    m_changed.wait(lock, [this] { return !m_gateTaken || m_cancelled; });
    --m_waiting;
    if (m_cancelled)
        throw std::runtime_error(StoppedMessage.toStdString());
    m_gateTaken = true;
}

void TMyThread::releaseGate()
{
    {
        std::lock_guard lock(m_mutex);
        m_gateTaken = false;
    }
    m_changed.notify_all();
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

    m_method = method;
    m_params = params;
    m_dllName = dllName;
    m_pluginInName = pluginInName;
    Execute(guard.handedOver);

    QString text;
    QString error;
    if (!AnswerText(m_rtn, &text, &error))
        throw std::runtime_error((m_rtnError.isEmpty() ? error : m_rtnError).toStdString());
    return text;
}

void TMyThread::Execute(bool& gateHandedOver)
{
    auto call = std::make_shared<PendingCall>();
    QMetaObject::invokeMethod(
        this, [this, call] { runOnGuiThread(call); }, Qt::QueuedConnection);

    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return call->done || m_cancelled; });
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
        std::lock_guard lock(m_mutex);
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
        std::lock_guard lock(m_mutex);
        call->running = false;
        call->done = true;
        call->failure = failure;
        if (call->ownsGate)
            m_gateTaken = false;
    }
    m_changed.notify_all();
}

void TMyThread::InvokePlugin()
{
    m_rtn = nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    m_rtnError.clear();
    const QString result =
        m_pluginCall ? m_pluginCall(m_dllName, m_pluginInName, m_params) : QString();
    // Anything unreadable is kept as "no value", which the worker reports.
    m_rtn = ParseAnswer(result, &m_rtnError);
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
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
}

void TMyThread::Resume()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = false;
}

bool TMyThread::IsBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_gateTaken;
}

int TMyThread::WaitingForGate() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

void TMyThread::ReleaseRtn()
{
    m_rtn = nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    m_rtnError.clear();
}

bool TMyThread::AnswerText(const nlohmann::ordered_json& value, QString* text, QString* error)
{
    if (value.is_discarded()) {
        if (error)
            *error = QStringLiteral("插件返回的结果不是有效的JSON文本。");
        return false;
    }
    // Control characters inside strings are escaped as JSON requires, so the page can parse
    // the answer.
    *text = JsonText::of(value);
    return true;
}
