#include "host/gateway/RequestBody.h"

#include <zlib.h>

#include <array>

struct RequestBody::Inflater
{
    z_stream stream{};
    bool ended = false;

    explicit Inflater(Coding coding)
    {
        // 15 + 32: a zlib or gzip header, whichever comes; 15 + 16: gzip only.
        inflateInit2(&stream, coding == Coding::Gzip ? 15 + 16 : 15 + 32);
    }
    ~Inflater() { inflateEnd(&stream); }
};

RequestBody::RequestBody(qint64 limit, Coding coding, bool keep) : FLimit(limit), FKeep(keep)
{
    if (coding != Coding::Identity)
        FInflater = std::make_unique<Inflater>(coding);
}

RequestBody::~RequestBody() = default;

bool RequestBody::CodingOf(const QByteArray& contentEncoding, Coding* coding)
{
    const QByteArray name = contentEncoding.trimmed().toLower();
    if (name.isEmpty() || name == "identity")
        *coding = Coding::Identity;
    else if (name == "gzip" || name == "x-gzip")
        *coding = Coding::Gzip;
    else if (name == "deflate")
        *coding = Coding::Deflate;
    else
        return false;
    return true;
}

void RequestBody::keep(const char* data, qint64 size)
{
    FSize += size;
    if (FSize > FLimit) {
        FState = State::TooLarge;
        FBytes.clear();
        FBytes.squeeze();
        return;
    }
    if (FKeep)
        FBytes.append(data, size);
}

void RequestBody::Append(const char* data, size_t size)
{
    if (FState != State::Reading || size == 0)
        return;
    if (!FInflater) {
        keep(data, static_cast<qint64>(size));
        return;
    }
    if (FInflater->ended)
        return; // bytes behind the end of the stream are not part of the body
    z_stream& z = FInflater->stream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    std::array<char, 16384> out;
    while (FState == State::Reading && !FInflater->ended) {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        const qint64 produced = static_cast<qint64>(out.size() - z.avail_out);
        if (produced > 0)
            keep(out.data(), produced);
        if (result == Z_STREAM_END) {
            FInflater->ended = true;
        } else if (result == Z_BUF_ERROR || (result == Z_OK && z.avail_in == 0 && produced == 0)) {
            break; // needs more input
        } else if (result != Z_OK) {
            FState = State::Corrupt;
            FBytes.clear();
        }
    }
}

void RequestBody::Finish()
{
    if (FState == State::Reading && FInflater && !FInflater->ended &&
        (FSize > 0 || FInflater->stream.total_in > 0)) {
        FState = State::Corrupt;
        FBytes.clear();
    }
}
