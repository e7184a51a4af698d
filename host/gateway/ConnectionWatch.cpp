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
    : m_servedLimit(servedLimit), m_thread([this] { run(); })
{
}

ConnectionWatch::~ConnectionWatch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    for (auto& [key, entry] : m_entries)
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
    std::lock_guard lock(m_mutex);
    raw->overLimit = m_served >= m_servedLimit;
    if (!raw->overLimit)
        ++m_served;
    m_entries.emplace(raw, std::move(entry));
    deadlineSet(raw->deadline);
    return raw;
}

void ConnectionWatch::Close(Entry* entry)
{
    std::unique_ptr<Entry> owned;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(entry);
        if (it == m_entries.end())
            return;
        owned = std::move(it->second);
        m_entries.erase(it);
        if (!owned->overLimit)
            --m_served;
        if (m_entries.empty()) {
            m_trimAt = Clock::now() + TrimDelay;
            deadlineSet(m_trimAt);
        }
    }
    m_closed.notify_all();
    if (owned->fd >= 0)
        ::close(owned->fd);
}

void ConnectionWatch::SetDeadline(Entry* entry, std::chrono::milliseconds fromNow)
{
    std::lock_guard lock(m_mutex);
    entry->hasDeadline = true;
    entry->deadline = Clock::now() + fromNow;
    deadlineSet(entry->deadline);
}

void ConnectionWatch::ClearDeadline(Entry* entry)
{
    std::lock_guard lock(m_mutex);
    entry->hasDeadline = false;
}

void ConnectionWatch::Answering(Entry* entry, std::chrono::milliseconds deadline)
{
    std::lock_guard lock(m_mutex);
    entry->reading = false;
    entry->hasDeadline = deadline.count() > 0;
    if (entry->hasDeadline) {
        entry->deadline = Clock::now() + deadline;
        deadlineSet(entry->deadline);
    }
}

void ConnectionWatch::AwaitNext(Entry* entry, std::chrono::milliseconds deadline)
{
    std::lock_guard lock(m_mutex);
    entry->reading = true;
    entry->keptAlive = true;
    entry->hasDeadline = true;
    entry->deadline = Clock::now() + deadline;
    deadlineSet(entry->deadline);
}

void ConnectionWatch::EndReading()
{
    std::lock_guard lock(m_mutex);
    for (auto& [key, entry] : m_entries)
        if (entry->reading)
            end(*entry);
}

bool ConnectionWatch::WaitUntilClosed(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_closed.wait_for(lock, timeout, [this] { return m_entries.empty(); });
}

int ConnectionWatch::Served() const
{
    std::lock_guard lock(m_mutex);
    return m_served;
}

int ConnectionWatch::Connections() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_entries.size());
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
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Asleep until the earliest deadline: an idle dock is never woken.
        Clock::time_point earliest = m_trimAt;
        for (auto& [key, entry] : m_entries)
            if (entry->hasDeadline && !entry->ended && entry->deadline < earliest)
                earliest = entry->deadline;
        m_wakeAt = earliest;
        if (earliest == Clock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, earliest);
        m_wakeAt = Clock::time_point::min(); // awake: no one needs to wake it
        const Clock::time_point now = Clock::now();
        for (auto& [key, entry] : m_entries)
            if (entry->hasDeadline && entry->deadline <= now)
                end(*entry);
        if (m_trimAt <= now) {
            m_trimAt = Clock::time_point::max();
            if (m_entries.empty()) {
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
    if (deadline < m_wakeAt)
        m_wake.notify_one();
}
