#pragma once

#include <QDateTime>
#include <QString>

// Windows versions; anything that is no old Windows is osUnknown.
enum OSType
{
    osUnknown,
    osWin95,
    osWin98,
    osWin98se,
    osWinme,
    osWinnt4,
    osWin2k,
    osWinxp
};

// System operations (paths, files, host names, settings files). Stateless; reached through
// the shared instance USystem. The window, registry and desktop operations of Windows have
// no counterpart here.
class TUSystem
{
public:
    // Folder of the running executable, always ending with "/". Inside a plug-in
    // library this is the host's folder, not the library's.
    static QString GetAppPath();

    // Folder of the settings file (Settings), and folder of what the dock writes as it
    // runs (error log, Demo.txt, update folder). Both are the program's folder when the user
    // may write there, per-user folders otherwise (AppFolders). Both end with "/".
    static QString GetConfigPath();
    static QString GetStatePath();

    // Tests point the program's folder at a temporary folder; empty restores the real one.
    static void OverrideAppPathForTesting(const QString& folder);

    // Last-modified local time; an invalid date-time when the file does not exist.
    static QDateTime GetFileDate(const QString& sFileName);
    // Always osUnknown: the running system is no Windows of the list.
    static OSType GetOSVersion() { return osUnknown; }
    static QString GetComputerName();
    // First IPv4 address of the local host name, dotted; empty when it has none.
    static QString GetComputerIP();
    // First IPv4 address of Name as "%d.%d.%d.%d"; false (Ip untouched) when unresolved.
    static bool HostToIP(const QString& Name, QString& Ip);
    static QString GetCurrentDir();

    // Both folders end with the path delimiter. See DirectoryTree for the rules.
    static bool CopyDirectory(const QString& ASourceDir, const QString& ADistDir,
                              QString* error = nullptr);
    static bool EmptyDirectory(const QString& ADirectory, QString* error = nullptr);

    // Settings files (IniFile rules). Before writing or erasing, a file without write
    // permission for its owner gets it, so a read-only settings file is still written;
    // there is no hidden attribute to clear.
    static QString GetIniValue(const QString& sFileName, const QString& sSection,
                               const QString& sValue);
    static bool SetIniValue(const QString& sFileName, const QString& sSection,
                            const QString& sValue, const QString& sData, QString* error = nullptr);
    static bool EraseIniSection(const QString& sFileName, const QString& sSection,
                                QString* error = nullptr);
    // The same on the settings file named like the running executable plus ".ini", in the
    // program's folder.
    static QString DefaultIniFileName();
    static QString GetDefaultIniValue(const QString& sSection, const QString& sValue);
    static bool SetDefaultIniValue(const QString& sSection, const QString& sValue,
                                   const QString& sData, QString* error = nullptr);
    static bool EraseDefaultIniSection(const QString& sSection, QString* error = nullptr);
};

inline constexpr TUSystem USystem{};
