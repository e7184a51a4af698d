#pragma once

#include <QObject>

class QCoreApplication;

// Lets only a fresh press of Escape close a window. A held Escape key auto-repeats: left
// alone, each repeat reaches whatever window has the focus next, so every window the dock
// opens afterwards (preview, designer, settings, message boxes) closes the moment it
// appears, and the calls behind them end as if the user had closed them.
class HeldEscapeFilter : public QObject
{
public:
    explicit HeldEscapeFilter(QObject* parent = nullptr) : QObject(parent) {}

    // Filters every event of the application; the filter belongs to app.
    static void install(QCoreApplication& app);

    bool eventFilter(QObject* watched, QEvent* event) override;
};
