#pragma once

#include "common/Inflater.h"

#include <QByteArray>

#include <memory>

// A request body gathered piece by piece up to a size limit. A gzip or deflate body is
// inflated as it arrives, and the limit holds for the inflated bytes, so neither the body
// nor its inflation can take more memory than the limit.
class RequestBody
{
public:
    enum class Coding
    {
        Identity,
        Gzip,
        Deflate
    };
    enum class State
    {
        Reading,
        TooLarge,
        Corrupt
    };

    RequestBody(qint64 limit, Coding coding, bool keep);
    ~RequestBody();
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;

    // Coding named by a Content-Encoding value; false for one we do not read.
    static bool CodingOf(const QByteArray& contentEncoding, Coding* coding);

    // Takes the next piece. Once too large or corrupt, further pieces are only counted.
    void Append(const char* data, size_t size);
    // The body has ended: a compressed stream cut short counts as corrupt.
    void Finish();

    State state() const { return m_state; }
    // The (inflated) bytes; empty unless the body was to be kept.
    const QByteArray& bytes() const { return m_bytes; }

private:
    void keep(const char* data, qint64 size);

    const qint64 m_limit;
    const bool m_keep;
    qint64 m_size = 0;
    State m_state = State::Reading;
    QByteArray m_bytes;
    std::unique_ptr<Inflater> m_inflater;
};
