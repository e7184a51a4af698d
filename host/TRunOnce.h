#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// The window slot "{CAF49BBB-AF40-4FDE-8757-51D5AEB5CCCF}": a local socket in the user's
// runtime folder through which a later start asks the registered instance to bring its
// window back. Failures are silent; the check then reports false.
class TRunOnce : public QObject
{
    Q_OBJECT
public:
    static const QString SlotName;

    explicit TRunOnce(QObject* parent = nullptr);
    ~TRunOnce() override;

    // True when another instance is registered: it was asked to restore its window. False
    // when this instance registered itself (restore then calls restoreWindow) or no slot
    // could be had.
    bool RunOnceCheck(std::function<void()> restoreWindow);

private:
    QString slotPath() const;

    QLocalServer* m_server = nullptr;
    std::function<void()> m_restore;
};
