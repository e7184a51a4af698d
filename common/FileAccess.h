#pragma once

#include <QString>

// The read-only attribute of Windows files holds even for administrators; on Linux a file
// with no write bit at all plays that part, also when the program runs as root.
namespace FileAccess {

bool isReadOnly(int fd);
bool isReadOnly(const QString& path);

} // namespace FileAccess
