#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The folders a format's script may read picture files from. A format comes from outside,
// so it reaches no other file of this PC: a path is taken relative to each folder in turn,
// links are resolved, and the file that is really opened must lie inside one of the
// folders. No folders: no file at all.
class PictureFolders
{
public:
    PictureFolders() = default;
    explicit PictureFolders(const QStringList& folders);

    bool isEmpty() const { return m_folders.isEmpty(); }
    const QStringList& folders() const { return m_folders; }

    // Reads at most maxBytes + 1 bytes of the file path names; false with the reason when
    // the file is outside the folders or cannot be read.
    bool read(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* reason) const;

private:
    bool inside(const QString& canonicalPath) const;

    QStringList m_folders; // canonical, existing folders
};
