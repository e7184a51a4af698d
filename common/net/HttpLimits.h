#pragma once

#include <QtGlobal>

#include <chrono>

// What one transfer may cost. A zero duration or size means "no limit of ours".
struct HttpLimits
{
    std::chrono::milliseconds connectTimeout{0};
    // No byte moved in either direction for this long.
    std::chrono::milliseconds silenceTimeout{0};
    // The whole transfer, connecting included.
    std::chrono::milliseconds deadline{0};
    // Slower than minBytesPerSecond on average for slowTime fails the transfer, so a peer that
    // trickles cannot keep a long download alive.
    qint64 minBytesPerSecond = 0;
    std::chrono::seconds slowTime{0};
    // Largest answer body accepted.
    qint64 maxBodyBytes = 0;
};
