#pragma once

#include <QString>
#include <QStringList>

// Rules for the names inside an update package: relative paths below the program's folder,
// "/" (or a Windows "\") between folder names, never absolute, never through "..".
class TEntryPath
{
public:
    // The folder names and file name of an entry; empty parts and "." are dropped, so an
    // entry naming the program's folder itself yields no parts.
    static bool Split(const QString& name, QStringList* parts, QString* error);

    // Where a symbolic link stored at entryParts points, as parts below the program's
    // folder; fails for an absolute target or one that climbs out of the folder.
    static bool ResolveLinkTarget(const QStringList& entryParts, const QString& target,
                                  QStringList* resolved, QString* error);
};
