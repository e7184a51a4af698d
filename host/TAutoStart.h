#pragma once

#include <QString>

// Start with the desktop session: the autostart entry "Orvane打印服务.desktop" in the user's
// autostart folder, whose Exec names the updater (it applies a waiting update, then starts
// the host). "On" means the entry exists with a non-empty Exec.
class TAutoStart
{
public:
    static const QString EntryName; // "Orvane打印服务"

    static QString EntryPath();
    static bool IsOn();
    // Writes the entry starting program; false with the reason when it cannot be written.
    static bool SetOn(const QString& program, QString* error);
    // Removes the entry; false with the reason when it exists and cannot be removed.
    static bool SetOff(QString* error);
};
