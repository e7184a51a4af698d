#include "host/gateway/CallWorkers.h"

#include <system_error>
#include <thread>

CallWorkers::~CallWorkers()
{
    WaitUntilIdle();
}

bool CallWorkers::Run(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_running;
    }
    try {
        std::thread([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // The work answers its own failures; nothing may end the process here.
            }
            // Nothing of this object is touched once the count is given back.
            std::lock_guard lock(m_mutex);
            --m_running;
            m_idle.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(m_mutex);
        --m_running;
        m_idle.notify_all();
        return false;
    }
    return true;
}

void CallWorkers::WaitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_running == 0; });
}

int CallWorkers::Running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}
