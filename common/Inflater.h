#pragma once

#include <QString>

#include <functional>
#include <memory>

// Inflates one zlib or gzip stream as its pieces arrive. Each inflated piece goes to a sink
// at once, so the caller decides how much it keeps; bytes after the end of the stream are
// not read.
class Inflater
{
public:
    enum class Header
    {
        Zlib,       // RFC 1950
        Gzip,       // RFC 1952
        ZlibOrGzip, // whichever header comes
    };
    enum class Result
    {
        NeedsMore, // every byte given is used; the stream goes on
        Ended,     // the stream is complete
        Corrupt,   // see reason()
        Stopped,   // the sink refused a piece
    };
    // Takes one inflated piece; false stops the inflation.
    using Sink = std::function<bool(const char* data, qint64 size)>;

    explicit Inflater(Header header, int pieceSize = 16384);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the next input bytes. Once ended, corrupt or stopped, it stays so and takes
    // nothing more.
    Result feed(const char* data, qint64 size, const Sink& sink);

    bool ended() const { return m_last == Result::Ended; }
    // Whether any compressed byte has been taken.
    bool started() const;
    QString reason() const { return m_reason; }

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    const int m_pieceSize;
    Result m_last = Result::NeedsMore;
    QString m_reason;
};
