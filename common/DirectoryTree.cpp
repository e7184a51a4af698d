#include "common/DirectoryTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

constexpr QDir::Filters everything =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The link's own text, relative targets kept relative (QFileInfo resolves them).
QString linkText(const QString& link)
{
    const QByteArray name = QFile::encodeName(link);
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
    return n < 0 ? QString() : QFile::decodeName(target.left(n));
}

// Without trailing delimiters, so that a link to a folder is seen as the link itself.
QString plainPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool copyTree(const QString& source, const QString& target, QString* error)
{
    if (!QDir().mkpath(target))
        return fail(error, QStringLiteral("Unable to create the folder %1").arg(target));
    const QFileInfoList entries = QDir(source).entryInfoList(everything, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink()) {
            QFile::remove(to);
            const QString text = linkText(entry.filePath());
            if (text.isEmpty() || !QFile::link(text, to))
                return fail(error, QStringLiteral("Unable to copy the link %1").arg(to));
        } else if (entry.isDir()) {
            if (!copyTree(entry.filePath(), to, error))
                return false;
        } else {
            const QFileInfo existing(to);
            if (existing.exists() || existing.isSymLink()) {
                if (!existing.isSymLink()) // a link is replaced, never what it points at
                    QFile::setPermissions(to, existing.permissions() | QFile::WriteOwner);
                if (!QFile::remove(to))
                    return fail(error, QStringLiteral("Unable to overwrite %1").arg(to));
            }
            if (!QFile::copy(entry.filePath(), to))
                return fail(error,
                            QStringLiteral("Unable to copy %1 to %2").arg(entry.filePath(), to));
        }
    }
    return true;
}

bool removeTree(const QString& folder, QString* error)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(everything);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            if (!removeTree(entry.filePath(), error))
                return false;
        } else if (!QFile::remove(entry.filePath())) {
            return fail(error, QStringLiteral("Unable to delete %1").arg(entry.filePath()));
        }
    }
    if (!QDir().rmdir(folder))
        return fail(error, QStringLiteral("Unable to delete the folder %1").arg(folder));
    return true;
}

} // namespace

bool DirectoryTree::copy(const QString& source, const QString& target, QString* error)
{
    const QFileInfo from(plainPath(source));
    if (!from.isDir())
        return fail(error, QStringLiteral("No such folder: %1").arg(source));
    const QString src = from.canonicalFilePath();
    const QString dst = plainPath(target);
    // The canonical target (when it exists) catches links that point back into the source.
    const QString dstReal =
        QFileInfo(target).exists() ? QFileInfo(target).canonicalFilePath() : dst;
    for (const QString& t : {dst, dstReal}) {
        if (t == src || t.startsWith(src + QLatin1Char('/')))
            return fail(
                error,
                QStringLiteral("The target %1 lies inside the source %2").arg(target, source));
    }
    return copyTree(src, dst, error);
}

bool DirectoryTree::remove(const QString& folder, QString* error)
{
    const QFileInfo info(plainPath(folder));
    if (!info.isDir() || info.isSymLink())
        return fail(error, QStringLiteral("No such folder: %1").arg(folder));
    return removeTree(info.filePath(), error);
}
