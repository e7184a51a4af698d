#include "host/TMyThread.h"

#include "host/TQvrExtension.h"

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

TMyThread::TMyThread(QObject* parent) : QObject(parent) {}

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

QString TMyThread::Call(const QString& mothed, const QString& params, const QString& dllName,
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

    FMothed = mothed;
    FParams = params;
    FDllName = dllName;
    FPluginInName = pluginInName;
    Execute(guard.handedOver);

    QString text;
    QString error;
    if (!AnswerText(FRtn, &text, &error))
        throw std::runtime_error(error.toStdString());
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
    const QString result = TQvrExtension::DoPlugin(FDllName, FPluginInName, FParams);
    // Lenient towards plug-ins' answers: comments are allowed; anything unparsable is kept
    // as "no value", which the worker reports.
    FRtn = nlohmann::ordered_json::parse(result.toStdString(), nullptr, false, true);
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
    FRtn = nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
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
