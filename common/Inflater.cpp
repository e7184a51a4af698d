#include "common/Inflater.h"

#include <QByteArray>

#include <zlib.h>

struct Inflater::Stream
{
    z_stream z{};
    bool ready = false;
    ~Stream()
    {
        if (ready)
            inflateEnd(&z);
    }
};

Inflater::Inflater(Header header, int pieceSize)
    : m_stream(std::make_unique<Stream>()), m_pieceSize(pieceSize > 0 ? pieceSize : 16384)
{
    // windowBits 15 reads a zlib header; + 16 a gzip header; + 32 either.
    const int windowBits = header == Header::Zlib   ? MAX_WBITS
                           : header == Header::Gzip ? MAX_WBITS + 16
                                                    : MAX_WBITS + 32;
    m_stream->ready = inflateInit2(&m_stream->z, windowBits) == Z_OK;
    if (!m_stream->ready) {
        m_last = Result::Corrupt;
        m_reason = QStringLiteral("Unable to start decompression");
    }
}

Inflater::~Inflater() = default;

bool Inflater::started() const
{
    return m_stream->z.total_in > 0;
}

Inflater::Result Inflater::feed(const char* data, qint64 size, const Sink& sink)
{
    if (m_last != Result::NeedsMore)
        return m_last;
    z_stream& z = m_stream->z;
    QByteArray piece(m_pieceSize, Qt::Uninitialized);
    qint64 left = size;
    const char* next = data;
    // zlib takes at most uInt bytes at a time.
    constexpr qint64 MaxTake = 1 << 30;
    do {
        const qint64 take = qMin(left, MaxTake);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
        z.avail_in = static_cast<uInt>(take);
        next += take;
        left -= take;
        for (;;) {
            z.next_out = reinterpret_cast<Bytef*>(piece.data());
            z.avail_out = static_cast<uInt>(piece.size());
            const int code = inflate(&z, Z_NO_FLUSH);
            if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
                m_reason =
                    z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("zlib error %1").arg(code);
                return m_last = Result::Corrupt;
            }
            const qint64 produced = piece.size() - qint64(z.avail_out);
            if (produced > 0 && !sink(piece.constData(), produced))
                return m_last = Result::Stopped;
            if (code == Z_STREAM_END)
                return m_last = Result::Ended;
            // inflate stops with room left only when the input is used up.
            if (z.avail_out != 0)
                break;
        }
    } while (left > 0);
    return Result::NeedsMore;
}
