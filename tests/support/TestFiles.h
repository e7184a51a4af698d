#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes for tests, where a missing file should read as empty and a
// failed write should show up in a QVERIFY rather than throw.
namespace TestFiles {

// The file's bytes; empty when it is missing or unreadable.
QByteArray read(const QString& path);

// Writes data over the file, creating missing parent folders first. executable also sets
// the owner's execute bit, for stand-in programs. False when any step fails.
bool write(const QString& path, const QByteArray& data, bool executable = false);

} // namespace TestFiles
