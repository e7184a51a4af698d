#pragma once

#include <QObject>

class QCoreApplication;

// Lets only a fresh press of Escape close a window. A held Escape key repeats: left alone,
// each repeat reaches whatever window has the focus next, so every window the dock opens
// afterwards (preview, designer, settings, message boxes) closes the moment it appears and
// the calls behind them end as if the user had closed them. Repeats come marked as such, or
// (X11 without detectable repeat) as a release and a press with the same time stamp, which
// Qt does not always recognise.
class HeldEscapeFilter : public QObject
{
public:
    explicit HeldEscapeFilter(QObject* parent = nullptr) : QObject(parent) {}

    // Filters every event of the application; the filter belongs to app.
    static void install(QCoreApplication& app);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    quint64 m_releasedAt = 0; // time stamp of the last Escape release
};
