#pragma once

#include <QByteArray>
#include <QString>

// Program folders as the updater finds them, set up for tests. Folder paths end in '/'.
namespace ProgramFolder {

// A stand-in host: a script that notes each start as "<tag> <argument count>" in
// host-started.txt beside itself.
QByteArray standInHost(const QByteArray& tag);

// Makes folder, with the publisher's key file in it unless publicKey is empty.
bool create(const QString& folder, const QByteArray& publicKey);

// Puts the built updater into folder, and a stand-in host that notes hostTag.
bool addUpdater(const QString& folder, const QByteArray& hostTag);

} // namespace ProgramFolder
