#pragma once

#include <httplib.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// The server's task queue: a thread of its own for every accepted connection, so a request
// waiting for a plug-in never holds up another connection. Shutdown joins them all.
class TConnectionThreads : public httplib::TaskQueue
{
public:
    TConnectionThreads() = default;
    ~TConnectionThreads() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void joinFinished();

    std::mutex m_mutex;
    std::list<Worker> m_workers;
};
