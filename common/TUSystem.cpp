#include "common/TUSystem.h"

#include "common/AppFolders.h"
#include "common/DirectoryTree.h"
#include "common/FileAccess.h"
#include "common/IniFile.h"
#include "common/IniSectionEraser.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

QMutex overrideMutex;
QString overriddenAppPath;

QString withTrailingSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// A settings file marked read-only is still written: its owner gets write access first.
void makeWritable(const QString& fileName)
{
    if (QFileInfo::exists(fileName) && FileAccess::isReadOnly(fileName))
        QFile::setPermissions(fileName, QFile::permissions(fileName) | QFile::WriteOwner);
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
    const QString exe = executablePath();
    if (exe.isEmpty())
        return withTrailingSlash(QDir::currentPath());
    return withTrailingSlash(QFileInfo(exe).absolutePath());
}

QString TUSystem::GetConfigPath()
{
    return AppFolders::current().configFolder();
}

QString TUSystem::GetStatePath()
{
    return AppFolders::current().stateFolder();
}

void TUSystem::OverrideAppPathForTesting(const QString& folder)
{
    {
        QMutexLocker lock(&overrideMutex);
        overriddenAppPath = folder.isEmpty() ? QString() : withTrailingSlash(folder);
    }
    AppFolders::resetForTesting();
}

QDateTime TUSystem::GetFileDate(const QString& sFileName)
{
    const QFileInfo info(sFileName);
    return info.exists() ? info.lastModified() : QDateTime();
}

QString TUSystem::GetComputerName()
{
    return QSysInfo::machineHostName();
}

QString TUSystem::GetComputerIP()
{
    QString ip;
    HostToIP(GetComputerName(), ip);
    return ip;
}

bool TUSystem::HostToIP(const QString& Name, QString& Ip)
{
    if (Name.isEmpty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = Name.toUtf8();
    if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const auto* b = reinterpret_cast<const unsigned char*>(&address->sin_addr.s_addr);
    Ip = QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
    ::freeaddrinfo(found);
    return true;
}

QString TUSystem::GetCurrentDir()
{
    return QDir::currentPath();
}

bool TUSystem::CopyDirectory(const QString& ASourceDir, const QString& ADistDir, QString* error)
{
    return DirectoryTree::copy(ASourceDir, ADistDir, error);
}

bool TUSystem::EmptyDirectory(const QString& ADirectory, QString* error)
{
    return DirectoryTree::remove(ADirectory, error);
}

QString TUSystem::GetIniValue(const QString& sFileName, const QString& sSection,
                              const QString& sValue)
{
    return IniFile(sFileName).readString(sSection, sValue);
}

bool TUSystem::SetIniValue(const QString& sFileName, const QString& sSection, const QString& sValue,
                           const QString& sData, QString* error)
{
    makeWritable(sFileName);
    return IniFile(sFileName).writeString(sSection, sValue, sData, error);
}

bool TUSystem::EraseIniSection(const QString& sFileName, const QString& sSection, QString* error)
{
    makeWritable(sFileName);
    return IniSectionEraser::erase(sFileName, sSection, error);
}

QString TUSystem::DefaultIniFileName()
{
    const QString exe = executablePath();
    return GetAppPath() + QFileInfo(exe).completeBaseName() + QStringLiteral(".ini");
}

QString TUSystem::GetDefaultIniValue(const QString& sSection, const QString& sValue)
{
    return GetIniValue(DefaultIniFileName(), sSection, sValue);
}

bool TUSystem::SetDefaultIniValue(const QString& sSection, const QString& sValue,
                                  const QString& sData, QString* error)
{
    return SetIniValue(DefaultIniFileName(), sSection, sValue, sData, error);
}

bool TUSystem::EraseDefaultIniSection(const QString& sSection, QString* error)
{
    return EraseIniSection(DefaultIniFileName(), sSection, error);
}
