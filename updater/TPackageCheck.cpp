#include "updater/TPackageCheck.h"

#include "common/NarrowCodePage.h"
#include "updater/TEntryPath.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <zip.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Bounds the link following over the whole package, so a package of many entries through
// long link chains cannot keep the check busy.
constexpr qint64 MaxSteps = qint64(1) << 22;

struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Names are UTF-8 from current packers and GBK from older ones on Chinese Windows.
QString decodeName(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? NarrowCodePage::decode(bytes) : text;
}

QString key(const QStringList& place)
{
    return place.join(QLatin1Char('/'));
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

bool readLinkTarget(zip_t* za, const TPackageCheck::Entry& entry, QByteArray* out, QString* error)
{
    return TPackageCheck::ReadEntry(
        za, entry,
        [&](const char* data, qint64 size) {
            out->append(data, size);
            if (out->size() <= TPackageCheck::MaxLinkTargetSize)
                return true;
            *error = QStringLiteral("更新包条目 %1 过大").arg(entry.name);
            return false;
        },
        error);
}

} // namespace

void TPackageCheck::ZipCloser::operator()(zip* archive) const
{
    zip_discard(archive);
}

TPackageCheck::TPackageCheck(const QString& folder, qint64 freeSpace)
    : m_folderGiven(!folder.isEmpty()), m_freeSpace(freeSpace)
{
    if (m_folderGiven) {
        m_root = QFileInfo(folder).canonicalFilePath();
        m_shownFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    }
}

bool TPackageCheck::ReadEntry(zip_t* archive, const Entry& entry,
                              const std::function<bool(const char*, qint64)>& sink, QString* error)
{
    ZipFile file(zip_fopen_index(archive, entry.index, 0));
    if (!file) {
        *error = QStringLiteral("无法读取更新包条目 %1：%2")
                     .arg(entry.name, QString::fromUtf8(zip_strerror(archive)));
        return false;
    }
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            *error = QStringLiteral("无法读取更新包条目 %1：%2")
                         .arg(entry.name, QString::fromUtf8(zip_file_strerror(file.get())));
            return false;
        }
        if (n == 0)
            return true;
        if (!sink(buffer, n))
            return false;
    }
}

qint64 TPackageCheck::FreeSpaceOf(const QString& folder)
{
    struct statvfs st;
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}

TPackageCheck::Node TPackageCheck::lookup(const QStringList& place) const
{
    if (place.isEmpty())
        return {Entry::Folder, true, {}, false};
    const auto found = m_overlay.constFind(key(place));
    if (found != m_overlay.constEnd())
        return *found;
    if (m_root.isEmpty())
        return {};
    const QByteArray path = QFile::encodeName(m_root + QLatin1Char('/') + key(place));
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return {Entry::Folder, true, {}, false};
    if (!S_ISLNK(st.st_mode))
        return {Entry::File, true, {}, false};
    char buffer[4096];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    // An unreadable or overlong target is treated as leading out.
    const QString target = n > 0 && n < ssize_t(sizeof buffer)
                               ? QFile::decodeName(QByteArray(buffer, n))
                               : QStringLiteral("/");
    return {Entry::Link, true, target, false};
}

// Follows path from the real folder base the way the system would, through links of the
// package and of the folder. Missing parts are taken as folders still to be made.
TPackageCheck::Walk TPackageCheck::resolve(QStringList base, const QStringList& path,
                                           bool followLast, QStringList* place, QString* via)
{
    QStringList rest(path.crbegin(), path.crend()); // next part last
    int hops = 0;
    while (!rest.isEmpty()) {
        if (++m_steps > MaxSteps)
            return Walk::TooComplex;
        const QString part = rest.takeLast();
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (base.isEmpty())
                return Walk::Outside;
            base.removeLast();
            continue;
        }
        base.append(part);
        const Node node = lookup(base);
        if (node.exists && node.kind == Entry::Link && (!rest.isEmpty() || followLast)) {
            if (++hops > MaxLinkHops)
                return Walk::TooDeep;
            if (via)
                *via = key(base);
            base.removeLast();
            QString target = node.target;
            if (target.startsWith(QLatin1Char('/'))) {
                // Only a link already in the folder may name it absolutely.
                const QString prefix = m_root + QLatin1Char('/');
                if (node.fromPackage || m_root.isEmpty() ||
                    !(target + QLatin1Char('/')).startsWith(prefix))
                    return Walk::Outside;
                base.clear();
                target = target.mid(prefix.size());
            }
            const QStringList parts = target.split(QLatin1Char('/'));
            for (auto it = parts.crbegin(); it != parts.crend(); ++it)
                rest.append(*it);
            continue;
        }
        if (node.exists && node.kind == Entry::File && !rest.isEmpty())
            return Walk::NotFolder;
    }
    *place = base;
    return Walk::Inside;
}

QString TPackageCheck::walkError(Walk walk, const QString& entry, const QString& via,
                                 const QStringList& place) const
{
    switch (walk) {
    case Walk::Outside:
        return via.isEmpty()
                   ? QStringLiteral("更新包条目 %1 指向程序目录之外，已拒绝").arg(entry)
                   : QStringLiteral("更新包条目 %1 经由符号链接 %2 指向程序目录之外，已拒绝")
                         .arg(entry, via);
    case Walk::TooDeep:
        return QStringLiteral("更新包条目 %1 经由的符号链接层数过多，已拒绝").arg(entry);
    case Walk::NotFolder:
        return QStringLiteral("无法创建文件夹 %1：已有同名文件").arg(m_shownFolder + key(place));
    case Walk::TooComplex:
        return QStringLiteral("更新包中的符号链接过于复杂，已拒绝");
    case Walk::Inside:
        break;
    }
    return {};
}

// Finds where the entry lands and records what it puts there.
bool TPackageCheck::planPlace(Entry& entry, QString* error)
{
    QStringList parts;
    TEntryPath::Split(entry.name, &parts, nullptr);
    const bool folder = entry.kind == Entry::Folder;
    QStringList parent;
    QString via;
    Walk walk = resolve({}, folder ? parts : parts.mid(0, parts.size() - 1), true, &parent, &via);
    if (walk != Walk::Inside) {
        *error = walkError(walk, entry.name, via, parts);
        return false;
    }
    const Node last = lookup(parent);
    if (last.exists && last.kind == Entry::File) {
        *error = walkError(Walk::NotFolder, entry.name, via, parent);
        return false;
    }
    // Folders on the way that are not there yet will be made.
    for (qsizetype i = 1; i <= parent.size(); ++i) {
        const QStringList prefix = parent.mid(0, i);
        if (!lookup(prefix).exists)
            m_overlay.insert(key(prefix), {Entry::Folder, true, {}, true});
    }
    entry.place = parent;
    if (folder)
        return true;

    entry.place.append(parts.last());
    const Node old = lookup(entry.place);
    if (old.exists && old.kind == Entry::Folder) {
        *error =
            QStringLiteral("无法写入文件 %1：已有同名文件夹").arg(m_shownFolder + key(entry.place));
        return false;
    }
    Node node{entry.kind, true, {}, true};
    if (entry.kind == Entry::Link) {
        node.target = QFile::decodeName(entry.linkTarget);
        QStringList target;
        walk = resolve(parent, node.target.split(QLatin1Char('/')), true, &target, &via);
        if (walk == Walk::Outside) {
            *error = QStringLiteral("更新包条目 %1 是指向程序目录之外的符号链接，已拒绝")
                         .arg(entry.name);
            return false;
        }
        if (walk != Walk::Inside) {
            *error = walkError(walk, entry.name, via, target);
            return false;
        }
    }
    m_overlay.insert(key(entry.place), node);
    return true;
}

bool TPackageCheck::Check(const QByteArray& zipData, QString* error)
{
    QString reason;
    const auto fail = [&] {
        if (error)
            *error = reason;
        m_entries.clear();
        return false;
    };
    m_entries.clear();
    m_overlay.clear();
    m_steps = 0;
    if (m_folderGiven && m_root.isEmpty()) {
        reason = QStringLiteral("程序目录不存在");
        return fail();
    }

    m_data = zipData;
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* source = zip_source_buffer_create(
        m_data.constData(), static_cast<zip_uint64_t>(m_data.size()), 0, &zerror);
    zip_t* za =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror) : nullptr;
    if (!za) {
        reason = QStringLiteral("无法打开更新包：%1")
                     .arg(QString::fromUtf8(zip_error_strerror(&zerror)));
        if (source)
            zip_source_free(source);
        zip_error_fini(&zerror);
        return fail();
    }
    zip_error_fini(&zerror);
    m_archive.reset(za);

    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        Entry entry;
        entry.index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, entry.index, ZIP_FL_ENC_RAW, &st) != 0 || !st.name) {
            reason =
                QStringLiteral("无法读取更新包目录：%1").arg(QString::fromUtf8(zip_strerror(za)));
            return fail();
        }
        entry.name = decodeName(QByteArray(st.name));
        QStringList parts;
        if (!TEntryPath::Split(entry.name, &parts, &reason))
            return fail();
        if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
            reason = QStringLiteral("更新包条目 %1 的压缩方式不受支持（只接受存储和 Deflate）")
                         .arg(entry.name);
            return fail();
        }
        if (st.encryption_method != ZIP_EM_NONE) {
            reason = QStringLiteral("更新包条目 %1 已加密，不受支持").arg(entry.name);
            return fail();
        }

        // Sizes as declared; writing holds every entry to its declared size.
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
        const qint64 packed = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : -1;
        if (size < 0 || packed < 0 || size > MaxUnpackedSize) {
            reason = QStringLiteral("更新包解压后超过 2 GiB，已拒绝");
            return fail();
        }
        total += size;
        if (total > MaxUnpackedSize) {
            reason = QStringLiteral("更新包解压后超过 2 GiB，已拒绝");
            return fail();
        }
        if (size > 0 && size > packed * MaxRatio) {
            reason = QStringLiteral("更新包条目 %1 的压缩比超过 200:1，已拒绝").arg(entry.name);
            return fail();
        }
        entry.size = size;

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
            reason = QStringLiteral("更新包条目 %1 不是普通文件，已拒绝").arg(entry.name);
            return fail();
        }
        if (entry.kind != Entry::Folder && parts.isEmpty()) {
            reason = QStringLiteral("更新包条目 %1 的名称无效").arg(entry.name);
            return fail();
        }
        if (entry.kind == Entry::Link) {
            QStringList lexical;
            if (!readLinkTarget(za, entry, &entry.linkTarget, &reason) ||
                !TEntryPath::ResolveLinkTarget(parts, decodeName(entry.linkTarget), &lexical,
                                               &reason))
                return fail();
            if (entry.linkTarget.contains('\0')) {
                reason = QStringLiteral("更新包条目 %1 的符号链接目标无效").arg(entry.name);
                return fail();
            }
        }
        if (!planPlace(entry, &reason))
            return fail();
        m_entries.append(entry);
    }

    // A later entry may change where an earlier link leads: check the links as they end up.
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.kind != Entry::Link)
            continue;
        const Node node = lookup(entry.place);
        if (node.kind != Entry::Link || !node.fromPackage)
            continue;
        QStringList target;
        QString via;
        const Walk walk = resolve(entry.place.mid(0, entry.place.size() - 1),
                                  node.target.split(QLatin1Char('/')), true, &target, &via);
        if (walk == Walk::Outside) {
            reason = QStringLiteral("更新包条目 %1 是指向程序目录之外的符号链接，已拒绝")
                         .arg(entry.name);
            return fail();
        }
        if (walk != Walk::Inside) {
            reason = walkError(walk, entry.name, via, target);
            return fail();
        }
    }

    if (m_freeSpace >= 0 && total > m_freeSpace - FreeSpaceReserve) {
        reason = QStringLiteral("磁盘空间不足：更新包解压后需要 %1 MB，可用 %2 MB，"
                                "另需保留 100 MB，已拒绝")
                     .arg(megabytes(total), QString::number(m_freeSpace >> 20));
        return fail();
    }
    return true;
}
