#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the dock keeps what it writes. A program folder the user may write to (a build, a
// per-user copy) holds everything, as it always has. A read-only one (a package under /opt)
// sends the settings to $XDG_CONFIG_HOME/ferrovane and the error log, Demo.txt and the update
// folder to $XDG_STATE_HOME/ferrovane, so every user keeps their own. Plug-in libraries are
// always loaded from the program folder.
class AppFolders
{
public:
    // The decision for one program folder; pure, so tests can ask for any folder.
    static AppFolders decide(const QString& programFolder, bool programFolderWritable,
                             const QProcessEnvironment& env);
    // Whether the running user may create files in the folder (the kernel's answer: modes,
    // ownership, ACLs and read-only mounts all count; root may write almost anywhere).
    static bool isWritableByUser(const QString& folder);

    // Decided once per process for the running program's folder (TUSystem::GetAppPath); the
    // per-user folders are created and the shipped settings file copied on that first call.
    static const AppFolders& current();
    // Forgets the decision so tests that move the program's folder get a new one.
    static void resetForTesting();
    // Stands in for the decision, for tests of a read-only install (root may write anywhere).
    static void overrideForTesting(const AppFolders& folders);

    bool programFolderWritable() const { return m_programFolderWritable; }
    // All three end with "/".
    QString programFolder() const { return m_programFolder; }
    QString configFolder() const { return m_configFolder; }
    QString stateFolder() const { return m_stateFolder; }

    // Creates the per-user folders and copies the shipped settings file into the settings
    // folder unless a file of that name is already there (a user's settings are never
    // overwritten). Nothing to do for a writable program folder.
    bool prepare(QString* error = nullptr) const;

private:
    bool m_programFolderWritable = true;
    QString m_programFolder;
    QString m_configFolder;
    QString m_stateFolder;
};
