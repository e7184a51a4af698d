#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Applies "update/printupdate.zip" to the program's folder: checks the publisher's signature
// against "publisher.pub", that the signed version is newer than the installed one, and the
// whole package (TPackageCheck) before anything is written, then extracts the entries and
// deletes the package. Putting the entries in place is all or nothing: what they replace is
// kept aside until all are in place and put back when one fails. Any failure leaves the
// package in place for the next run and the folder as it was.
class TPackageInstaller
{
public:
    static const QString PackageName;   // "update/printupdate.zip"
    static const QString PublicKeyName; // "publisher.pub"

    // programFolder ends with "/".
    explicit TPackageInstaller(QString programFolder);

    QString packagePath() const { return m_folder + PackageName; }

    // True when the package was applied or none waits; otherwise error holds the reason.
    bool Install(QString* error);

    // Replaces the free space measured on the folder's file system.
    void setFreeSpace(qint64 bytes) { m_freeSpace = bytes; }
    // The version installed now (by default this program's own).
    void setInstalledVersion(const QString& version) { m_installedVersion = version; }
    QString installedVersion() const { return m_installedVersion; }

    // Renames a file system entry, as rename(2): 0 or -1 with errno. Replaceable so that a
    // failure in the middle of putting entries in place can be tried.
    using Rename = std::function<int(const char* from, const char* to)>;
    void setRename(Rename rename) { m_rename = std::move(rename); }

private:
    QString m_folder;
    qint64 m_freeSpace = -1;
    QString m_installedVersion;
    Rename m_rename;
};
