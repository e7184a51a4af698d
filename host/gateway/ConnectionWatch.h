#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

// Keeps count of the gateway's open connections and ends those that miss their deadline.
// Each connection is watched through a duplicate of its socket, so ending it (shutdown) can
// never reach a descriptor the server has closed and reused meanwhile.
class ConnectionWatch
{
public:
    using Clock = std::chrono::steady_clock;

    // One open connection; the server keeps the pointer as the connection's context.
    struct Entry
    {
        int fd = -1;            // our duplicate of the socket
        bool overLimit = false; // opened while the served connections were at the limit
        bool hasDeadline = false;
        bool ended = false;
        bool reading = true;    // head or body still arriving
        bool keptAlive = false; // an answer went out before and the connection stayed open
        Clock::time_point deadline;
    };

    explicit ConnectionWatch(int servedLimit);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // A connection was accepted on socket fd; its deadline starts at once.
    Entry* Open(int fd, std::chrono::milliseconds deadline);
    void Close(Entry* entry);
    // A new deadline from now on, or none.
    void SetDeadline(Entry* entry, std::chrono::milliseconds fromNow);
    void ClearDeadline(Entry* entry);
    // The request has arrived whole: the connection is answered, not read any more, within
    // the deadline from now on or without one (zero).
    void Answering(Entry* entry, std::chrono::milliseconds deadline);
    // The answer went out and the connection stays open: the next head is awaited within
    // the deadline.
    void AwaitNext(Entry* entry, std::chrono::milliseconds deadline);
    // Ends the connections whose request is still arriving (the server stops); those being
    // answered finish their answer.
    void EndReading();
    // Waits until every connection has closed; false when some are still open at the end.
    bool WaitUntilClosed(std::chrono::milliseconds timeout);

    int Served() const;
    int Connections() const;

private:
    void run();
    void end(Entry& entry);
    // With the mutex held: wakes the watch when the deadline comes before its wake-up.
    void deadlineSet(const Clock::time_point& deadline);

    const int m_servedLimit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_closed;
    std::unordered_map<Entry*, std::unique_ptr<Entry>> m_entries;
    int m_served = 0;
    bool m_stopping = false;
    Clock::time_point m_wakeAt = Clock::time_point::min(); // when the sleeping watch wakes
    Clock::time_point m_trimAt = Clock::time_point::max(); // when freed memory goes back
    std::thread m_thread;
};
