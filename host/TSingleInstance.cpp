#include "host/TSingleInstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const QString TSingleInstance::LockName = QStringLiteral("TheStandard");

TSingleInstance::~TSingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString TSingleInstance::RuntimeFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    const QString folder = QStringLiteral("/tmp/ferrovane-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    return folder;
}

TSingleInstance::Result TSingleInstance::Acquire()
{
    const QByteArray path = QFile::encodeName(RuntimeFolder() + QLatin1Char('/') + LockName);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return Result::First;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return Result::First;
    const bool held = errno == EWOULDBLOCK;
    ::close(m_fd);
    m_fd = -1;
    return held ? Result::AlreadyRunning : Result::First;
}
