/*
 * Installs a waiting signed package over the program's folder, with Install as the single entry
 * point. The package bytes are read once into memory, and key, signature, version, free space and
 * content are checked in that order before the folder is touched. TPackageCheck then supplies the
 * opened archive, the canonical root and the planned entries to Extraction, which stages them and
 * then commits them. Extraction records its temporary names and new folders as it goes, so its
 * destructor can undo a run that did not commit. The package file is deleted last, once every
 * entry is in place.
 */
#include "updater/TPackageInstaller.h"

#include "updater/TPackageCheck.h"
#include "updater/TPackageSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

const QString TPackageInstaller::PackageName = QStringLiteral("update/printupdate.zip");
const QString TPackageInstaller::PublicKeyName = QStringLiteral("publisher.pub");

namespace {

// Owns one descriptor and closes it on every way out of a scope. Copying is deleted because two
// owners would close the same number twice, and by then it might belong to another open file.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes early so that the caller sees the result, since some write errors are reported only
    // by close. The member becomes -1 first, so the destructor does not close the number again
    // even when this close fails.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

// The default argument is evaluated at each call, so it picks up the errno of the call that has
// just failed. Any library call placed in between may overwrite it.
QString systemError(int code = errno)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

using Entry = TPackageCheck::Entry;

// Puts a checked package in place in two steps: every file and link is first written
// under a temporary name beside its destination, and only when all of them are complete
// are they renamed into place. A failure before that leaves the folder as it was.
class Extraction
{
public:
    Extraction(zip_t* archive, QString root) : m_archive(archive), m_root(std::move(root)) {}
    // Undoes whatever is still recorded. After a successful commit both lists are empty and
    // nothing happens; after a failed stage or commit this removes the temporaries and the new
    // folders.
    ~Extraction() { rollBack(); }
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    // Writes entries in archive order under temporary names. On false, the ones already staged
    // stay recorded until the destructor removes them.
    bool stage(const QList<Entry>& entries, QString* error)
    {
        for (const Entry& entry : entries) {
            // A file or link needs just its parent folders, while a folder entry needs its whole
            // place. For a file at a/b/c.txt this gives a, b, so a package need not list its
            // folders separately.
            const QStringList folder = entry.kind == Entry::Folder
                                           ? entry.place
                                           : entry.place.mid(0, entry.place.size() - 1);
            if (!makeFolders(folder, error))
                return false;
            if (entry.kind == Entry::File && !stageFile(entry, error))
                return false;
            if (entry.kind == Entry::Link && !stageLink(entry, error))
                return false;
        }
        return true;
    }

    // Puts every staged entry in place. What an entry replaces is first renamed aside; when
    // one rename fails, the entries already in place are taken out again and what they
    // replaced goes back, so the folder holds the previous version whole.
    bool commit(const TPackageInstaller::Rename& rename, QString* error)
    {
        QList<std::pair<QByteArray, QByteArray>> placed; // destination, what it replaced
        for (qsizetype i = 0; i < m_staged.size(); ++i) {
            const auto& [temporary, dest] = m_staged.at(i);
            const QByteArray target = QFile::encodeName(dest);
            QByteArray aside;
            struct stat st;
            // lstat looks at a link itself, so a link being replaced is moved aside as a link and
            // what it points to stays untouched. Folders are not moved aside.
            if (::lstat(target.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                aside = asideName(target);
                if (aside.isEmpty() || rename(target.constData(), aside.constData()) != 0) {
                    *error = QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError());
                    restore(placed, rename, error);
                    return false;
                }
            }
            if (rename(temporary.constData(), target.constData()) != 0) {
                *error = QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError());
                // The old file is already aside but the new one never arrived, so this pair must
                // be recorded too or restore would leave the destination missing. With nothing
                // aside there is nothing to put back for this entry.
                if (!aside.isEmpty())
                    placed.append({target, aside});
                restore(placed, rename, error);
                return false;
            }
            placed.append({target, aside});
        }
        // The old files are deleted only after the last rename has succeeded, because until then
        // restore may need any of them.
        for (const auto& entry : std::as_const(placed)) {
            if (!entry.second.isEmpty())
                ::unlink(entry.second.constData());
        }
        // Emptying the lists turns the destructor into a no-op. Otherwise rollBack would remove
        // folders that the package brings and leaves empty.
        m_staged.clear();
        m_madeFolders.clear();
        return true;
    }

private:
    // A free name beside target for the file it holds now.
    static QByteArray asideName(const QByteArray& target)
    {
        // Only ENOENT counts as free; lstat also sees a link whose target is gone, so such a name
        // is passed over. For target "app" and process 4242 the first try is
        // "app.novalit-old-4242-0". After 100 tries the empty result makes commit fail.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = target + ".novalit-old-" + QByteArray::number(::getpid()) +
                                    '-' + QByteArray::number(attempt);
            struct stat st;
            if (::lstat(name.constData(), &st) != 0 && errno == ENOENT)
                return name;
        }
        return QByteArray();
    }

    // Takes the placed entries out again, newest first, and puts back what they replaced.
    void restore(const QList<std::pair<QByteArray, QByteArray>>& placed,
                 const TPackageInstaller::Rename& rename, QString* error)
    {
        // Needs error to hold the reason already, since the outcome is appended to it. One failed
        // rename does not stop the loop: the remaining entries are still put back and the failed
        // destinations are listed. Going newest first matters if two entries share a destination,
        // because the oldest content must be the last to return.
        QStringList lost;
        for (auto it = placed.crbegin(); it != placed.crend(); ++it) {
            if (it->second.isEmpty()) {
                ::unlink(it->first.constData()); // new in this package
            } else if (rename(it->second.constData(), it->first.constData()) != 0) {
                lost << QFile::decodeName(it->first);
            }
        }
        *error += lost.isEmpty()
                      ? QStringLiteral("；已恢复原有文件")
                      : QStringLiteral("；以下文件未能恢复：") + lost.join(QStringLiteral("、"));
    }

    QString pathOf(const QStringList& place) const
    {
        return place.isEmpty() ? m_root : m_root + QLatin1Char('/') + place.join(QLatin1Char('/'));
    }

    void rollBack()
    {
        // Temporaries go first because rmdir removes only empty folders. Names that commit has
        // already renamed away no longer exist, so their unlink simply fails.
        for (const auto& staged : std::as_const(m_staged))
            ::unlink(staged.first.constData());
        m_staged.clear();
        for (auto it = m_madeFolders.crbegin(); it != m_madeFolders.crend(); ++it)
            ::rmdir(it->constData());
        m_madeFolders.clear();
    }

    bool makeFolders(const QStringList& place, QString* error)
    {
        // Creates the levels from the top down: for a/b it makes a, then a/b. Only folders made
        // here are recorded, so a rollback does not try to remove those that were there before.
        for (qsizetype i = 1; i <= place.size(); ++i) {
            const QByteArray path = QFile::encodeName(pathOf(place.mid(0, i)));
            if (::mkdir(path.constData(), 0755) == 0) {
                m_madeFolders.append(path);
                continue;
            }
            struct stat st;
            // An existing folder is fine, but a link to a folder is refused because lstat does not
            // follow it. This matches the rule that an entry's place runs through no link.
            if (errno != EEXIST || ::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                *error = QStringLiteral("无法创建文件夹 %1：%2")
                             .arg(QFile::decodeName(path), systemError());
                return false;
            }
        }
        return true;
    }

    bool stageFile(const Entry& entry, QString* error)
    {
        const QString dest = pathOf(entry.place);
        // The temporary lies in the destination's own folder so that commit can rename it without
        // crossing file systems. mkstemp replaces the six X characters in this buffer, so the
        // final name is known only after the call.
        QByteArray temporary =
            QFile::encodeName(QFileInfo(dest).absolutePath()) + "/.novalit-XXXXXX";
        FileDescriptor fd(::mkstemp(temporary.data()));
        if (fd.get() < 0) {
            *error = QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError());
            return false;
        }
        // Recorded before any data is written, so a failure further down still gets the partial
        // file removed.
        m_staged.append({temporary, dest});
        qint64 total = 0;
        const auto write = [&](const char* data, qint64 size) {
            // The declared sizes were checked against the limits; the data must keep to them.
            total += size;
            // Tested before the piece is written, so no more than the declared size reaches the
            // disk. Data that ends too early is caught after ReadEntry returns.
            if (total > entry.size) {
                *error = QStringLiteral("更新包条目 %1 的实际大小超过声明的大小，已拒绝")
                             .arg(entry.name);
                return false;
            }
            // write may take only part of the data, so the loop goes on from what was accepted and
            // retries when a signal interrupted it.
            for (qint64 done = 0; done < size;) {
                const ssize_t written =
                    ::write(fd.get(), data + done, static_cast<size_t>(size - done));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0) {
                    *error = QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError());
                    return false;
                }
                done += written;
            }
            return true;
        };
        if (!TPackageCheck::ReadEntry(m_archive, entry, write, error))
            return false;
        if (total != entry.size) {
            *error = QStringLiteral("更新包条目 %1 的实际大小与声明不符，已拒绝").arg(entry.name);
            return false;
        }
        // Keep the mode of the file being replaced unless the packer stored one; never pass
        // on set-id bits or write access for others.
        mode_t mode = entry.mode;
        struct stat old;
        if (mode == 0)
            mode = ::stat(QFile::encodeName(dest).constData(), &old) == 0 ? (old.st_mode & 0777)
                                                                          : 0644;
        // mkstemp creates the file for its owner alone, so the mode has to be set here. The mask
        // turns 0777 into 0755, and the added 0600 turns 0444 into 0644, so the owner can always
        // read and write.
        if (::fchmod(fd.get(), (mode & 0755) | 0600) != 0 || !fd.close()) {
            *error = QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError());
            return false;
        }
        return true;
    }

    bool stageLink(const Entry& entry, QString* error)
    {
        const QString dest = pathOf(entry.place);
        const QByteArray folder = QFile::encodeName(QFileInfo(dest).absolutePath());
        // symlink fails with EEXIST instead of replacing anything, so only that error is worth
        // another name. The count of staged entries in the name keeps links of the same run apart.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray temporary =
                folder + "/.novalit-link-" + QByteArray::number(::getpid()) + '-' +
                QByteArray::number(m_staged.size()) + '-' + QByteArray::number(attempt);
            if (::symlink(entry.linkTarget.constData(), temporary.constData()) == 0) {
                m_staged.append({temporary, dest});
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        *error = QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError());
        return false;
    }

    // Borrowed from the TPackageCheck object, which must outlive this one.
    zip_t* m_archive;
    QString m_root;
    QList<std::pair<QByteArray, QString>> m_staged; // temporary name, destination
    // Parents come before their children, which is why rollBack walks it backwards.
    QList<QByteArray> m_madeFolders;
};

} // namespace

TPackageInstaller::TPackageInstaller(QString programFolder)
    : m_folder(std::move(programFolder)), m_installedVersion(QStringLiteral(FERROVANE_VERSION)),
      m_rename([](const char* from, const char* to) { return ::rename(from, to); })
{
    // The package and key paths are built by plain concatenation, so the slash must be there.
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

bool TPackageInstaller::Install(QString* error)
{
    QString reason;
    const auto fail = [&] {
        if (error)
            *error = reason;
        return false;
    };
    QFile package(packagePath());
    // No package waiting counts as success, and the public key is not even looked for.
    if (!package.exists())
        return true;

    QByteArray publicKey;
    if (!TPackageSignature::ReadPublicKeyFile(m_folder + PublicKeyName, &publicKey, &reason))
        return fail();
    if (!package.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("无法读取更新包：%1").arg(package.errorString());
        return fail();
    }
    // What is verified is exactly what is extracted: the package is read once.
    const QByteArray data = package.readAll();
    if (package.error() != QFileDevice::NoError) {
        reason = QStringLiteral("无法读取更新包：%1").arg(package.errorString());
        return fail();
    }
    package.close();
    QString version;
    if (!TPackageSignature::Verify(data, publicKey, &version, &reason))
        return fail();
    // A package signed for this or an older version must not be replayed as an update.
    if (!TPackageSignature::IsVersion(m_installedVersion) ||
        TPackageSignature::CompareVersions(version, m_installedVersion) <= 0) {
        reason = QStringLiteral("更新包的版本%1不比已安装的版本%2新，已拒绝")
                     .arg(version, m_installedVersion);
        return fail();
    }

    // A negative m_freeSpace means that nothing was set, so a set value of 0 is still honoured. A
    // failed measurement has to stop here, because TPackageCheck takes a negative number as a
    // request to skip the free space rule.
    const qint64 freeSpace = m_freeSpace >= 0 ? m_freeSpace : TPackageCheck::FreeSpaceOf(m_folder);
    if (freeSpace < 0) {
        reason = QStringLiteral("无法读取程序目录所在磁盘的可用空间：%1").arg(systemError());
        return fail();
    }
    TPackageCheck check(m_folder, freeSpace);
    if (!check.Check(data, &reason))
        return fail();
    {
        // Declared after check, whose archive it reads. Leaving this block on a failure runs the
        // rollback, with the archive still open.
        Extraction extraction(check.archive(), check.root());
        if (!extraction.stage(check.entries(), &reason) || !extraction.commit(m_rename, &reason))
            return fail();
    }

    if (!package.remove()) {
        reason = QStringLiteral("无法删除更新包 %1：%2").arg(packagePath(), package.errorString());
        return fail();
    }
    return true;
}
