#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// A text file the gateway serves: read once, kept decoded in memory, read again only when the
// file on disk changes (another inode, size or modification time). Safe to use from many
// threads at once; a reader keeps the snapshot it got while the file is replaced.
class CachedTextFile
{
public:
    struct Snapshot
    {
        bool exists = false; // the file could be read
        QString text;        // decoded; empty when the file is missing
        QString error;       // why it could not be read
    };
    // Turns the file's bytes into the text answered.
    using Decode = std::function<QString(const QByteArray& bytes)>;

    CachedTextFile(QString path, Decode decode);

    const QString& path() const { return m_path; }
    // The file as it is now; with maxAge, as it was when last looked at if that is younger.
    std::shared_ptr<const Snapshot> get(std::chrono::milliseconds maxAge = {});

    // The largest file kept; a larger one is refused (it is no page or policy file).
    static constexpr qint64 MaxSize = 16 * 1024 * 1024;

private:
    struct Stamp
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    Stamp stampNow() const;
    std::shared_ptr<const Snapshot> load(const Stamp& stamp) const;

    const QString m_path;
    const QByteArray m_nativePath;
    const Decode m_decode;
    std::mutex m_mutex;
    bool m_loaded = false;
    Stamp m_stamp;
    std::chrono::steady_clock::time_point m_lookedAt;
    std::shared_ptr<const Snapshot> m_snapshot;
};
