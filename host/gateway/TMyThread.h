#pragma once

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The one call carrier of the gateway: a worker thread fills it, the GUI thread runs the
// plug-in call, the worker reads the answer. A gateway-wide gate lets one call in at a time.
// Cancel() (the gateway stops) wakes every worker that waits for the gate or for the GUI
// thread, so stopping the server never waits on a GUI thread that is busy stopping it.
class TMyThread : public QObject
{
    Q_OBJECT
public:
    // One plug-in call on the GUI thread: library, plug-in and parameter text in, the
    // plug-in's answer text out; throws the plug-in's failure.
    using PluginCall = std::function<QString(const QString& dllName, const QString& pluginInName,
                                             const QString& params)>;

    explicit TMyThread(PluginCall pluginCall, QObject* parent = nullptr);
    ~TMyThread() override;

    // The gateway call, on a worker thread: fills the carrier, runs the call on the GUI
    // thread and gives the answer text. Throws the plug-in's failure, a non-JSON answer or
    // the gateway's stop as std::exception.
    QString Call(const QString& method, const QString& params, const QString& dllName,
                 const QString& pluginInName);

    // Refuses new calls and releases every waiting worker with a failure; a call already
    // running on the GUI thread finishes there and keeps the gate until it returns.
    void Cancel();
    // Takes calls again (the gateway starts).
    void Resume();

    // Drops the answer of the last call (exit).
    void ReleaseRtn();

    // A call holds the gate (queued, running, or handed to the GUI thread after a stop).
    bool IsBusy() const;
    // Workers waiting for the gate.
    int WaitingForGate() const;

    QString Method() const { return m_method; }
    QString Params() const { return m_params; }
    QString DllName() const { return m_dllName; }
    QString PluginInName() const { return m_pluginInName; }
    const nlohmann::ordered_json& Rtn() const { return m_rtn; }

    // The plug-in's answer read leniently (see LenientJson); a discarded value with the
    // reason in error when it is no JSON or nested too deep.
    static nlohmann::ordered_json ParseAnswer(const QString& answer, QString* error);
    // Answer text of a parsed answer: null empty, a string bare, anything else compact JSON
    // with non-ASCII as it is. Fails (false, reason in error) for an answer that was no JSON.
    static bool AnswerText(const nlohmann::ordered_json& value, QString* text, QString* error);

    // The message of the failure a waiting worker gets when the gateway stops.
    static const QString StoppedMessage;

private:
    struct PendingCall;

    // Hands InvokePlugin to the GUI thread and waits; rethrows its failure. When the gateway
    // stops during a running call, gateHandedOver tells that the GUI thread opens the gate.
    void Execute(bool& gateHandedOver);
    // On the GUI thread: one plug-in call, its parsed answer stored in Rtn.
    void InvokePlugin();
    void runOnGuiThread(const std::shared_ptr<PendingCall>& call);

    void acquireGate();
    void releaseGate();

    PluginCall m_pluginCall;
    QString m_method;
    QString m_params;
    QString m_dllName;
    QString m_pluginInName;
    nlohmann::ordered_json m_rtn =
        nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    QString m_rtnError; // why m_rtn holds no value

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_gateTaken = false;
    bool m_cancelled = false;
    int m_waiting = 0;
};
