#pragma once

#include <QString>
#include <QStringList>

// Everything below a folder, sorted: "path/" for folders, "path->target" for links (never
// followed) and "path=<size>:<md5>" for files, so two listings compare a whole tree.
class FolderListing
{
public:
    static QStringList of(const QString& folder);
};
