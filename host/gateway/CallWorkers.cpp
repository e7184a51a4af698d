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
        std::lock_guard lock(FMutex);
        ++FRunning;
    }
    try {
        std::thread([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // The work answers its own failures; nothing may end the process here.
            }
            // Nothing of this object is touched once the count is given back.
            std::lock_guard lock(FMutex);
            --FRunning;
            FIdle.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(FMutex);
        --FRunning;
        FIdle.notify_all();
        return false;
    }
    return true;
}

void CallWorkers::WaitUntilIdle()
{
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FRunning == 0; });
}

int CallWorkers::Running() const
{
    std::lock_guard lock(FMutex);
    return FRunning;
}
