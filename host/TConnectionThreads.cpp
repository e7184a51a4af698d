#include "host/TConnectionThreads.h"

#include <system_error>

TConnectionThreads::~TConnectionThreads()
{
    shutdown();
}

void TConnectionThreads::joinFinished()
{
    std::list<Worker> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->finished->load()) {
                auto next = std::next(it);
                finished.splice(finished.end(), m_workers, it);
                it = next;
            } else {
                ++it;
            }
        }
    }
    for (Worker& worker : finished)
        worker.thread.join();
}

void TConnectionThreads::enqueue(std::function<void()> fn)
{
    joinFinished();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto task = std::make_shared<std::function<void()>>(std::move(fn));
    try {
        std::thread thread([task, finished] {
            (*task)();
            finished->store(true);
        });
        std::lock_guard lock(m_mutex);
        m_workers.push_back({std::move(thread), finished});
    } catch (const std::system_error&) {
        // No thread to be had: the connection is served on the accepting thread rather than
        // dropped.
        (*task)();
    }
}

void TConnectionThreads::shutdown()
{
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (Worker& worker : workers)
        worker.thread.join();
}
