#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <memory>

struct zip;

// Works out what an update package would do to the installation folder before anything is
// written: where each entry really lands once the links the package brings and the links
// already in the folder are followed, and how much it unpacks to. The whole package is
// refused when a place or a link leaves the folder, or when it unpacks to more than 2 GiB,
// to more than the free space less 100 MB, or at a ratio above 200:1. The updater and the
// signing tool both check with it, so nothing can be signed that the updater refuses.
class TPackageCheck
{
public:
    static constexpr qint64 MaxUnpackedSize = qint64(2) << 30;
    static constexpr qint64 FreeSpaceReserve = qint64(100) << 20;
    static constexpr qint64 MaxRatio = 200;
    static constexpr int MaxLinkHops = 40;
    static constexpr qint64 MaxLinkTargetSize = 4096;

    struct Entry
    {
        enum Kind
        {
            File,
            Folder,
            Link
        };
        quint64 index = 0; // in the archive
        QString name;      // as stored
        Kind kind = File;
        QStringList place; // where it lands below the folder, through no link
        QByteArray linkTarget;
        mode_t mode = 0; // permission bits stored by a Unix packer, 0 when none
        qint64 size = 0; // unpacked size the archive declares
    };

    // folder: the installation folder; empty checks against an empty folder, as the signing
    // tool does. freeSpace: bytes free on the folder's file system; negative skips that rule.
    TPackageCheck(const QString& folder, qint64 freeSpace);

    bool Check(const QByteArray& zip, QString* error);

    // After a successful Check: the entries in archive order and the folder they land in.
    const QList<Entry>& entries() const { return m_entries; }
    const QString& root() const { return m_root; }
    // The opened archive, valid while this object lives.
    struct zip* archive() const { return m_archive.get(); }

    // Bytes free for this user on the file system holding folder; -1 when unknown.
    static qint64 FreeSpaceOf(const QString& folder);

    // Reads one entry of archive piece by piece into sink. False with the reason when the
    // entry cannot be read, or when sink returns false (sink then sets error itself).
    static bool ReadEntry(struct zip* archive, const Entry& entry,
                          const std::function<bool(const char* data, qint64 size)>& sink,
                          QString* error);

private:
    struct Node
    {
        Entry::Kind kind = Entry::File;
        bool exists = false;
        QString target; // Link
        bool fromPackage = false;
    };
    enum class Walk
    {
        Inside,
        Outside,
        TooDeep,
        NotFolder,
        TooComplex
    };

    Node lookup(const QStringList& place) const;
    Walk resolve(QStringList base, const QStringList& path, bool followLast, QStringList* place,
                 QString* via);
    bool planPlace(Entry& entry, QString* error);
    QString walkError(Walk walk, const QString& entry, const QString& via,
                      const QStringList& place) const;

    struct ZipCloser
    {
        void operator()(struct zip* archive) const;
    };

    QByteArray m_data; // the archive reads from it
    std::unique_ptr<struct zip, ZipCloser> m_archive;
    QString m_root;        // canonical; empty: an empty folder
    QString m_shownFolder; // as given, for messages
    bool m_folderGiven = false;
    qint64 m_freeSpace = -1;
    qint64 m_steps = 0;
    QHash<QString, Node> m_overlay; // what the package has put in place so far
    QList<Entry> m_entries;
};
