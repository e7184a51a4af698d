#include "updater/TPackageInstaller.h"

#include "common/NarrowCodePage.h"
#include "updater/TEntryPath.h"
#include "updater/TPackageSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>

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

constexpr zip_uint64_t MaxLinkTargetSize = 4096;

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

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
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

QString systemError(int code = errno)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

struct Entry
{
    enum Kind
    {
        File,
        Folder,
        Link
    };
    zip_uint64_t index = 0;
    QString name;
    QStringList parts;
    Kind kind = File;
    QStringList linkResolved; // Link: the target below the program's folder
    QByteArray linkTarget;
    mode_t mode = 0; // permission bits stored by a Unix packer, 0 when none
};

// Names are UTF-8 from current packers and GBK from older ones on Chinese Windows.
QString decodeName(const char* raw)
{
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? NarrowCodePage::decode(bytes) : text;
}

bool openZip(const QByteArray& data, ZipArchive* archive, QString* error)
{
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* source = zip_source_buffer_create(
        data.constData(), static_cast<zip_uint64_t>(data.size()), 0, &zerror);
    zip_t* za =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror) : nullptr;
    if (!za) {
        *error = QStringLiteral("无法打开更新包：%1")
                     .arg(QString::fromUtf8(zip_error_strerror(&zerror)));
        if (source)
            zip_source_free(source);
        zip_error_fini(&zerror);
        return false;
    }
    zip_error_fini(&zerror);
    archive->reset(za);
    return true;
}

bool readEntry(zip_t* za, const Entry& entry, zip_uint64_t limit, QByteArray* out, QString* error)
{
    ZipFile file(zip_fopen_index(za, entry.index, 0));
    if (!file) {
        *error = QStringLiteral("无法读取更新包条目 %1：%2")
                     .arg(entry.name, QString::fromUtf8(zip_strerror(za)));
        return false;
    }
    char buffer[4096];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            *error = QStringLiteral("无法读取更新包条目 %1：%2")
                         .arg(entry.name, QString::fromUtf8(zip_file_strerror(file.get())));
            return false;
        }
        if (n == 0)
            return true;
        out->append(buffer, n);
        if (static_cast<zip_uint64_t>(out->size()) > limit) {
            *error = QStringLiteral("更新包条目 %1 过大").arg(entry.name);
            return false;
        }
    }
}

bool planEntries(zip_t* za, QList<Entry>* plan, QString* error)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        Entry entry;
        entry.index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, entry.index, ZIP_FL_ENC_RAW, &st) != 0 || !st.name) {
            *error =
                QStringLiteral("无法读取更新包目录：%1").arg(QString::fromUtf8(zip_strerror(za)));
            return false;
        }
        entry.name = decodeName(st.name);
        if (!TEntryPath::Split(entry.name, &entry.parts, error))
            return false;
        if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
            *error = QStringLiteral("更新包条目 %1 的压缩方式不受支持（只接受存储和 Deflate）")
                         .arg(entry.name);
            return false;
        }
        if (st.encryption_method != ZIP_EM_NONE) {
            *error = QStringLiteral("更新包条目 %1 已加密，不受支持").arg(entry.name);
            return false;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(za, entry.index, 0, &system, &attributes);
        const mode_t unixMode =
            system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
        const mode_t type = unixMode & S_IFMT;
        entry.mode = unixMode & 0777;
        if (entry.name.endsWith(QLatin1Char('/')) || entry.name.endsWith(QLatin1Char('\\')) ||
            type == S_IFDIR) {
            entry.kind = Entry::Folder;
        } else if (type == S_IFLNK) {
            entry.kind = Entry::Link;
        } else if (type != 0 && type != S_IFREG) {
            *error = QStringLiteral("更新包条目 %1 不是普通文件，已拒绝").arg(entry.name);
            return false;
        }
        if (entry.kind != Entry::Folder && entry.parts.isEmpty()) {
            *error = QStringLiteral("更新包条目 %1 的名称无效").arg(entry.name);
            return false;
        }
        if (entry.kind == Entry::Link) {
            if (!readEntry(za, entry, MaxLinkTargetSize, &entry.linkTarget, error) ||
                !TEntryPath::ResolveLinkTarget(entry.parts,
                                               decodeName(entry.linkTarget.constData()),
                                               &entry.linkResolved, error))
                return false;
        }
        plan->append(entry);
    }
    return true;
}

// Writes below one real folder and refuses to follow a symbolic link out of it, whether the
// link was there before or came with the package.
class FolderGuard
{
public:
    explicit FolderGuard(const QString& folder)
        : m_folder(folder), m_root(QFileInfo(folder).canonicalFilePath())
    {
    }

    QString pathOf(const QStringList& parts) const
    {
        return m_folder + parts.join(QLatin1Char('/'));
    }

    // Checks the first depth parts of an entry's path against links that lead out and,
    // with create, makes the missing folders. Only the last part may be something else
    // than a folder, and only when nothing is created.
    bool walk(const QStringList& parts, qsizetype depth, bool create, const QString& entry,
              QString* error) const
    {
        QString path = m_folder;
        for (qsizetype i = 0; i < depth; ++i) {
            path += parts.at(i);
            const QFileInfo info(path);
            if (info.isSymLink()) {
                if (!inside(info.exists() ? info.canonicalFilePath()
                                          : QDir::cleanPath(info.symLinkTarget()))) {
                    *error =
                        QStringLiteral("更新包条目 %1 经由符号链接 %2 指向程序目录之外，已拒绝")
                            .arg(entry, path);
                    return false;
                }
            }
            if (!info.exists()) {
                if (!create)
                    return true;
                if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0) {
                    *error = QStringLiteral("无法创建文件夹 %1：%2").arg(path, systemError());
                    return false;
                }
            } else if (!info.isDir() && (create || i + 1 < parts.size())) {
                *error = QStringLiteral("无法创建文件夹 %1：已有同名文件").arg(path);
                return false;
            }
            path += QLatin1Char('/');
        }
        return true;
    }

private:
    bool inside(const QString& path) const
    {
        return !m_root.isEmpty() && (path == m_root || path.startsWith(m_root + QLatin1Char('/')));
    }

    QString m_folder;
    QString m_root;
};

// Replaces dest with a complete file or link: the new content appears under a temporary
// name first, so a failed entry never leaves half a file, and a program that is still
// running keeps its old file until it ends.
bool replaceWith(const QString& dest, const QByteArray& temporary, QString* error)
{
    if (::rename(temporary.constData(), QFile::encodeName(dest).constData()) == 0)
        return true;
    const int code = errno;
    ::unlink(temporary.constData());
    *error = QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError(code));
    return false;
}

bool writeFile(zip_t* za, const Entry& entry, const QString& dest, QString* error)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(dest).absolutePath());
    QByteArray temporary = folder + "/.novalit-XXXXXX";
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0) {
        *error = QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError());
        return false;
    }
    const auto fail = [&](const QString& reason) {
        ::unlink(temporary.constData());
        *error = reason;
        return false;
    };
    ZipFile file(zip_fopen_index(za, entry.index, 0));
    if (!file)
        return fail(QStringLiteral("无法读取更新包条目 %1：%2")
                        .arg(entry.name, QString::fromUtf8(zip_strerror(za))));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            return fail(QStringLiteral("无法读取更新包条目 %1：%2")
                            .arg(entry.name, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t written = ::write(fd.get(), buffer + done, static_cast<size_t>(n - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return fail(QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError()));
            done += written;
        }
    }
    // Keep the mode of the file being replaced unless the packer stored one; never pass on
    // set-id bits or write access for others.
    mode_t mode = entry.mode;
    struct stat old;
    if (mode == 0)
        mode = ::stat(QFile::encodeName(dest).constData(), &old) == 0 ? (old.st_mode & 0777) : 0644;
    if (::fchmod(fd.get(), (mode & 0755) | 0600) != 0 || !fd.close())
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError()));
    return replaceWith(dest, temporary, error);
}

bool writeLink(const Entry& entry, const QString& dest, QString* error)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(dest).absolutePath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = folder + "/.novalit-link-" + QByteArray::number(::getpid()) +
                                     '-' + QByteArray::number(attempt);
        if (::symlink(entry.linkTarget.constData(), temporary.constData()) == 0)
            return replaceWith(dest, temporary, error);
        if (errno != EEXIST)
            break;
    }
    *error = QStringLiteral("无法写入文件 %1：%2").arg(dest, systemError());
    return false;
}

} // namespace

TPackageInstaller::TPackageInstaller(QString programFolder) : m_folder(std::move(programFolder))
{
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

bool TPackageInstaller::Inspect(const QByteArray& zip, QString* error)
{
    ZipArchive archive;
    QList<Entry> plan;
    return openZip(zip, &archive, error) && planEntries(archive.get(), &plan, error);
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
    if (!TPackageSignature::Verify(data, publicKey, &reason))
        return fail();

    ZipArchive archive;
    QList<Entry> plan;
    if (!openZip(data, &archive, &reason) || !planEntries(archive.get(), &plan, &reason))
        return fail();

    const FolderGuard guard(m_folder);
    for (const Entry& entry : plan) {
        if (!guard.walk(entry.parts, entry.parts.size(), false, entry.name, &reason) ||
            (entry.kind == Entry::Link && !guard.walk(entry.linkResolved, entry.linkResolved.size(),
                                                      false, entry.name, &reason)))
            return fail();
    }

    for (const Entry& entry : plan) {
        const QString dest = guard.pathOf(entry.parts);
        const bool ok =
            entry.kind == Entry::Folder
                ? guard.walk(entry.parts, entry.parts.size(), true, entry.name, &reason)
                : guard.walk(entry.parts, entry.parts.size() - 1, true, entry.name, &reason) &&
                      (entry.kind == Entry::Link ? writeLink(entry, dest, &reason)
                                                 : writeFile(archive.get(), entry, dest, &reason));
        if (!ok)
            return fail();
    }
    archive.reset();

    if (!package.remove()) {
        reason = QStringLiteral("无法删除更新包 %1：%2").arg(packagePath(), package.errorString());
        return fail();
    }
    return true;
}
