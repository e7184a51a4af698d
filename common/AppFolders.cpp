#include "common/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <memory>
#include <unistd.h>

#include "common/Settings.h"
#include "common/TUSystem.h"

namespace {

const QString SubFolder = QStringLiteral("ferrovane/");

QString withTrailingSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The XDG base-directory rule: a relative or empty value counts as unset.
QString xdgFolder(const QProcessEnvironment& env, const char* name, const QString& fallback)
{
    const QString value = env.value(QString::fromLatin1(name));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return withTrailingSlash(value);
    return withTrailingSlash(
        QDir(env.value(QStringLiteral("HOME"), QDir::homePath())).filePath(fallback));
}

QMutex currentMutex;
std::unique_ptr<AppFolders> currentFolders;

} // namespace

bool AppFolders::isWritableByUser(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

AppFolders AppFolders::decide(const QString& programFolder, bool programFolderWritable,
                              const QProcessEnvironment& env)
{
    AppFolders folders;
    folders.m_programFolder = withTrailingSlash(programFolder);
    folders.m_programFolderWritable = programFolderWritable;
    if (folders.m_programFolderWritable) {
        folders.m_configFolder = folders.m_programFolder;
        folders.m_stateFolder = folders.m_programFolder;
    } else {
        folders.m_configFolder =
            xdgFolder(env, "XDG_CONFIG_HOME", QStringLiteral(".config")) + SubFolder;
        folders.m_stateFolder =
            xdgFolder(env, "XDG_STATE_HOME", QStringLiteral(".local/state")) + SubFolder;
    }
    return folders;
}

const AppFolders& AppFolders::current()
{
    QMutexLocker lock(&currentMutex);
    if (!currentFolders) {
        const QString programFolder = TUSystem::GetAppPath();
        currentFolders =
            std::make_unique<AppFolders>(decide(programFolder, isWritableByUser(programFolder),
                                                QProcessEnvironment::systemEnvironment()));
        // A failure here shows up later as the failing write of the file concerned.
        currentFolders->prepare();
    }
    return *currentFolders;
}

void AppFolders::resetForTesting()
{
    QMutexLocker lock(&currentMutex);
    currentFolders.reset();
}

void AppFolders::overrideForTesting(const AppFolders& folders)
{
    QMutexLocker lock(&currentMutex);
    currentFolders = std::make_unique<AppFolders>(folders);
}

bool AppFolders::prepare(QString* error) const
{
    if (m_programFolderWritable)
        return true;
    for (const QString& folder : {m_configFolder, m_stateFolder}) {
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("无法创建文件夹 %1").arg(folder);
            return false;
        }
    }
    const QString shipped = m_programFolder + QLatin1String(Settings::FileName);
    const QString own = m_configFolder + QLatin1String(Settings::FileName);
    if (QFileInfo::exists(own) || !QFileInfo::exists(shipped))
        return true;
    if (!QFile::copy(shipped, own)) {
        if (error)
            *error = QStringLiteral("无法复制 %1 到 %2").arg(shipped, own);
        return false;
    }
    // The shipped file is read-only for users; the copy is the user's own to change.
    QFile::setPermissions(own, QFile::permissions(own) | QFile::WriteOwner);
    return true;
}
