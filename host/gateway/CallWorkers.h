#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

// Threads for the requests that may wait long (plug-in calls wait for the GUI thread), so the
// server's pool never waits on them. One thread per such request: their number is bounded by
// the connections served at once, and each spends its life waiting.
class CallWorkers
{
public:
    CallWorkers() = default;
    ~CallWorkers();
    CallWorkers(const CallWorkers&) = delete;
    CallWorkers& operator=(const CallWorkers&) = delete;

    // Runs work on a thread of its own; false when no thread could be started.
    bool Run(std::function<void()> work);
    // Waits until every work has returned.
    void WaitUntilIdle();
    int Running() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_running = 0;
};
