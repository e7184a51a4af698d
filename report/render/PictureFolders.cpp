#include "report/render/PictureFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

PictureFolders::PictureFolders(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString canonical = QFileInfo(folder.trimmed()).canonicalFilePath();
        if (!folder.trimmed().isEmpty() && !canonical.isEmpty() && QFileInfo(canonical).isDir() &&
            !m_folders.contains(canonical))
            m_folders << canonical;
    }
}

bool PictureFolders::inside(const QString& canonicalPath) const
{
    for (const QString& folder : m_folders) {
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + u'/';
        if (canonicalPath.startsWith(prefix))
            return true;
    }
    return false;
}

bool PictureFolders::read(const QString& path, qint64 maxBytes, QByteArray* bytes,
                          QString* reason) const
{
    if (m_folders.isEmpty()) {
        *reason = QStringLiteral("no picture folder is set (setting PictureFolders)");
        return false;
    }
    // The first folder holding the name: relative names are looked up in each folder.
    QString canonical;
    if (QDir::isAbsolutePath(path)) {
        canonical = QFileInfo(path).canonicalFilePath();
    } else {
        for (const QString& folder : m_folders) {
            canonical = QFileInfo(QDir(folder).filePath(path)).canonicalFilePath();
            if (!canonical.isEmpty())
                break;
        }
    }
    if (canonical.isEmpty()) {
        *reason = QStringLiteral("no such file");
        return false;
    }
    if (!inside(canonical)) {
        *reason =
            QStringLiteral("the file is outside the picture folders (setting PictureFolders)");
        return false;
    }
    const QFileInfo info(canonical);
    if (!info.isFile()) {
        *reason = QStringLiteral("no such file");
        return false;
    }
    if (info.size() > maxBytes) {
        *reason = QStringLiteral("the file is too large");
        return false;
    }
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    // A link swapped in between the check and the opening is caught here: the file that
    // is really open must still lie inside.
    const QString opened =
        QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(file.handle())).symLinkTarget();
    if (!opened.isEmpty() && !inside(opened)) {
        *reason =
            QStringLiteral("the file is outside the picture folders (setting PictureFolders)");
        return false;
    }
    *bytes = file.read(maxBytes + 1);
    return true;
}
