#include "report/designer/RecoveryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

RecoveryStore::RecoveryStore(const QString& folder, const QString& key)
{
    if (folder.isEmpty() || key.isEmpty())
        return;
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    m_path = QDir(folder).filePath(QStringLiteral("label-%1.fr3").arg(QString::fromLatin1(digest)));
}

bool RecoveryStore::exists() const
{
    return enabled() && QFileInfo(m_path).isFile();
}

QDateTime RecoveryStore::writtenAt() const
{
    return exists() ? QFileInfo(m_path).lastModified() : QDateTime();
}

bool RecoveryStore::write(const QByteArray& format, QString* error) const
{
    if (!enabled())
        return false;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹 %1").arg(folder);
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(format) != format.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入 %1：%2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}

bool RecoveryStore::read(QByteArray* format, QString* error) const
{
    QFile file(m_path);
    if (!enabled() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取 %1：%2").arg(m_path, file.errorString());
        return false;
    }
    if (file.size() > MaxBytes) {
        if (error)
            *error = QStringLiteral("恢复副本 %1 过大").arg(m_path);
        return false;
    }
    *format = file.read(MaxBytes + 1);
    return true;
}

void RecoveryStore::remove() const
{
    if (enabled())
        QFile::remove(m_path);
}
