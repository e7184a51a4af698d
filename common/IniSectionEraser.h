#pragma once

#include <QString>

// Removes a section of an initialization file: its header and every line up to the next
// section, for each section of that name (compared without regard to case). All other bytes
// of the file stay as they were; a missing file or section is no error.
class IniSectionEraser
{
public:
    static bool erase(const QString& fileName, const QString& section, QString* error = nullptr);
};
