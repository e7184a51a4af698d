#pragma once

#include <QByteArray>
#include <QString>

// Applies "update/printupdate.zip" to the program's folder: checks the publisher's signature
// against "publisher.pub" and every entry's name and kind before anything is written, then
// extracts the entries in archive order and deletes the package. Any failure leaves the
// package in place for the next run.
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

    // The entry checks alone, on a zip in memory; nothing is written.
    static bool Inspect(const QByteArray& zip, QString* error);

private:
    QString m_folder;
};
