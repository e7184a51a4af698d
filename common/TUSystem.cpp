#include "common/TUSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex overrideMutex;
QString overriddenAppPath;

QString withTrailingSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString TUSystem::GetAppPath()
{
    {
        QMutexLocker lock(&overrideMutex);
        if (!overriddenAppPath.isEmpty())
            return overriddenAppPath;
    }
    // /proc/self/exe names the process image, so a library asking gets the host's folder.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (exe.isEmpty())
        return withTrailingSlash(QDir::currentPath());
    return withTrailingSlash(QFileInfo(exe).absolutePath());
}

void TUSystem::OverrideAppPathForTesting(const QString& folder)
{
    QMutexLocker lock(&overrideMutex);
    overriddenAppPath = folder.isEmpty() ? QString() : withTrailingSlash(folder);
}
