#pragma once

#include <QString>

// Whole folder trees: copy and delete, stopping at the first file that fails. Symbolic links
// are copied or removed as links, never followed, so a link cannot pull in or delete
// anything outside the tree.
class DirectoryTree
{
public:
    // Copies every file and sub-folder of source into target (created when missing);
    // existing target files, read-only ones included, are overwritten. A target inside the
    // source is refused, as the copy would never end.
    static bool copy(const QString& source, const QString& target, QString* error = nullptr);
    // Deletes everything below folder and then folder itself.
    static bool remove(const QString& folder, QString* error = nullptr);
};
