#pragma once

#include <QString>

// The session's single-instance lock "TheStandard": an exclusive lock on a file of that name
// in the user's runtime folder, held for the life of the process (the system drops it when
// the process ends, however it ends).
class TSingleInstance
{
public:
    enum class Result
    {
        First,
        AlreadyRunning
    };

    static const QString LockName; // "TheStandard"

    TSingleInstance() = default;
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // AlreadyRunning only when another process holds the lock; any other failure (no folder,
    // no permission) counts as the first instance, so the host still starts.
    Result Acquire();

    // $XDG_RUNTIME_DIR, else a folder of this user's own under /tmp.
    static QString RuntimeFolder();

private:
    int m_fd = -1;
};
