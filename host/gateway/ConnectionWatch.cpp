#include "host/gateway/ConnectionWatch.h"

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The server's memory of each connection (32 KB) goes back to the heap when it closes, where it
// would stay after a burst of connections; once none is open for this long, the heap gives its
// free pages back to the system.
constexpr std::chrono::seconds TrimDelay{1};

} // namespace

ConnectionWatch::ConnectionWatch(int servedLimit)
    : FServedLimit(servedLimit), FThread([this] { run(); })
{
}

ConnectionWatch::~ConnectionWatch()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    FThread.join();
    for (auto& [key, entry] : FEntries)
        if (entry->fd >= 0)
            ::close(entry->fd);
}

ConnectionWatch::Entry* ConnectionWatch::Open(int fd, std::chrono::milliseconds deadline)
{
    auto entry = std::make_unique<Entry>();
    entry->fd = fd >= 0 ? ::dup(fd) : -1;
    entry->hasDeadline = true;
    entry->deadline = Clock::now() + deadline;
    Entry* raw = entry.get();
    std::lock_guard lock(FMutex);
    raw->overLimit = FServed >= FServedLimit;
    if (!raw->overLimit)
        ++FServed;
    FEntries.emplace(raw, std::move(entry));
    deadlineSet(raw->deadline);
    return raw;
}

void ConnectionWatch::Close(Entry* entry)
{
    std::unique_ptr<Entry> owned;
    {
        std::lock_guard lock(FMutex);
        const auto it = FEntries.find(entry);
        if (it == FEntries.end())
            return;
        owned = std::move(it->second);
        FEntries.erase(it);
        if (!owned->overLimit)
            --FServed;
        if (FEntries.empty()) {
            FTrimAt = Clock::now() + TrimDelay;
            deadlineSet(FTrimAt);
        }
    }
    FClosed.notify_all();
    if (owned->fd >= 0)
        ::close(owned->fd);
}

void ConnectionWatch::SetDeadline(Entry* entry, std::chrono::milliseconds fromNow)
{
    std::lock_guard lock(FMutex);
    entry->hasDeadline = true;
    entry->deadline = Clock::now() + fromNow;
    deadlineSet(entry->deadline);
}

void ConnectionWatch::ClearDeadline(Entry* entry)
{
    std::lock_guard lock(FMutex);
    entry->hasDeadline = false;
}

void ConnectionWatch::Answering(Entry* entry, std::chrono::milliseconds deadline)
{
    std::lock_guard lock(FMutex);
    entry->reading = false;
    entry->hasDeadline = deadline.count() > 0;
    if (entry->hasDeadline) {
        entry->deadline = Clock::now() + deadline;
        deadlineSet(entry->deadline);
    }
}

void ConnectionWatch::AwaitNext(Entry* entry, std::chrono::milliseconds deadline)
{
    std::lock_guard lock(FMutex);
    entry->reading = true;
    entry->keptAlive = true;
    entry->hasDeadline = true;
    entry->deadline = Clock::now() + deadline;
    deadlineSet(entry->deadline);
}

void ConnectionWatch::EndReading()
{
    std::lock_guard lock(FMutex);
    for (auto& [key, entry] : FEntries)
        if (entry->reading)
            end(*entry);
}

bool ConnectionWatch::WaitUntilClosed(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    return FClosed.wait_for(lock, timeout, [this] { return FEntries.empty(); });
}

int ConnectionWatch::Served() const
{
    std::lock_guard lock(FMutex);
    return FServed;
}

int ConnectionWatch::Connections() const
{
    std::lock_guard lock(FMutex);
    return static_cast<int>(FEntries.size());
}

void ConnectionWatch::end(Entry& entry)
{
    // The server's thread sees the end of the stream and closes the connection itself.
    if (!entry.ended && entry.fd >= 0)
        ::shutdown(entry.fd, SHUT_RDWR);
    entry.ended = true;
}

void ConnectionWatch::run()
{
    std::unique_lock lock(FMutex);
    while (!FStopping) {
        // Asleep until the earliest deadline: an idle dock is never woken.
        Clock::time_point earliest = FTrimAt;
        for (auto& [key, entry] : FEntries)
            if (entry->hasDeadline && !entry->ended && entry->deadline < earliest)
                earliest = entry->deadline;
        FWakeAt = earliest;
        if (earliest == Clock::time_point::max())
            FWake.wait(lock);
        else
            FWake.wait_until(lock, earliest);
        FWakeAt = Clock::time_point::min(); // awake: no one needs to wake it
        const Clock::time_point now = Clock::now();
        for (auto& [key, entry] : FEntries)
            if (entry->hasDeadline && entry->deadline <= now)
                end(*entry);
        if (FTrimAt <= now) {
            FTrimAt = Clock::time_point::max();
            if (FEntries.empty()) {
                lock.unlock();
                ::malloc_trim(0);
                lock.lock();
            }
        }
    }
}

void ConnectionWatch::deadlineSet(const Clock::time_point& deadline)
{
    // Only a deadline before the one the watch sleeps until needs it awake.
    if (deadline < FWakeAt)
        FWake.notify_one();
}
