#pragma once

#include <QString>

// The browser repair's file work: a one-time copy of the user's Chrome data into a folder of
// the user's own (readable only by the user: it holds cookies and saved passwords), and the
// prepared launcher from the program's folder put on the desktop in place of the usual one.
class TChromeRepair
{
public:
    static const QString CopyFolderName;  // "MyChromeUserData", in the home folder
    static const QString DesktopLauncher; // "Google Chrome.desktop"
    static const QString Launcher64;      // "Google Chrome64.desktop", beside the host
    static const QString Launcher32;      // "Google Chrome32.desktop"

    // ~/.config/google-chrome
    static QString SourceFolder();
    static QString CopyFolder();
    // From the XDG user dirs; empty when unknown.
    static QString GetDesktopFolder();
    // x86-64 and Itanium count as 64-bit; arm64 and others do not.
    static bool IsWin64(const QString& cpuArchitecture);
    static bool IsWin64();

    // Copies once: nothing happens when the copy exists. False with the reason when the
    // source is missing or a file cannot be copied (what was copied so far stays).
    static bool CopyChromeUserData(QString* error);
    // Copies the prepared launcher for this system onto the desktop, replacing the one there.
    // Failures are silent, as the repair's message does not depend on them.
    static void ReplaceChromeShortcut();
};
