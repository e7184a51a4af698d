#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The recovery copy of one designed label: a format file in a folder of its own, named
// after a digest of the label's key (server address and label), so no key can reach
// outside the folder. Written whole or not at all.
class RecoveryStore
{
public:
    // A copy larger than this is not a format the designer wrote.
    static constexpr qint64 MaxBytes = 32 * 1024 * 1024;

    RecoveryStore() = default;
    RecoveryStore(const QString& folder, const QString& key);

    // Without a folder or a key nothing is kept.
    bool enabled() const { return !m_path.isEmpty(); }
    QString filePath() const { return m_path; }
    bool exists() const;
    QDateTime writtenAt() const;

    bool write(const QByteArray& format, QString* error = nullptr) const;
    bool read(QByteArray* format, QString* error = nullptr) const;
    void remove() const;

private:
    QString m_path;
};
