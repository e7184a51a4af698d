#include "host/gateway/CachedTextFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

CachedTextFile::CachedTextFile(QString path, Decode decode)
    : m_path(std::move(path)), m_nativePath(QFile::encodeName(m_path)), m_decode(std::move(decode))
{
}

CachedTextFile::Stamp CachedTextFile::stampNow() const
{
    Stamp stamp;
    struct stat info
    {
    };
    if (::stat(m_nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

std::shared_ptr<const CachedTextFile::Snapshot> CachedTextFile::load(const Stamp& stamp) const
{
    auto snapshot = std::make_shared<Snapshot>();
    // Pages see the file's name, never the folders of this PC.
    const QString name = QFileInfo(m_path).fileName();
    QFile file(m_path);
    if (!stamp.exists || !file.open(QIODevice::ReadOnly)) {
        snapshot->error =
            QStringLiteral("无法打开文件“%1”：%2")
                .arg(name, stamp.exists ? file.errorString() : QStringLiteral("文件不存在"));
        return snapshot;
    }
    if (file.size() > MaxSize) {
        snapshot->error = QStringLiteral("文件“%1”超过%2 MB的上限。").arg(name).arg(MaxSize >> 20);
        return snapshot;
    }
    snapshot->exists = true;
    snapshot->text = m_decode(file.read(MaxSize));
    return snapshot;
}

std::shared_ptr<const CachedTextFile::Snapshot>
CachedTextFile::get(std::chrono::milliseconds maxAge)
{
    const auto lookedAt = std::chrono::steady_clock::now();
    if (maxAge.count() > 0) {
        std::lock_guard lock(m_mutex);
        if (m_loaded && lookedAt - m_lookedAt < maxAge)
            return m_snapshot;
    }
    const Stamp now = stampNow();
    std::lock_guard lock(m_mutex);
    if (!m_loaded || !(now == m_stamp)) {
        m_snapshot = load(now);
        m_stamp = now;
        m_loaded = true;
    }
    m_lookedAt = std::max(m_lookedAt, lookedAt);
    return m_snapshot;
}
