#pragma once

#include <QByteArray>
#include <QString>

// Applies "update/printupdate.zip" to the program's folder: checks the publisher's signature
// against "publisher.pub" and the whole package (TPackageCheck) before anything is written,
// then extracts the entries and deletes the package. Any failure leaves the package in place
// for the next run and the folder as it was.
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

private:
    QString m_folder;
    qint64 m_freeSpace = -1;
};
