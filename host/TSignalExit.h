#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a call on the GUI thread (through a socket pair, the one
// safe way out of a signal handler).
class TSignalExit : public QObject
{
    Q_OBJECT
public:
    explicit TSignalExit(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TSignalExit() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
