#include "host/gateway/RequestBody.h"

RequestBody::RequestBody(qint64 limit, Coding coding, bool keep) : FLimit(limit), FKeep(keep)
{
    if (coding != Coding::Identity)
        FInflater = std::make_unique<Inflater>(
            coding == Coding::Gzip ? Inflater::Header::Gzip : Inflater::Header::ZlibOrGzip);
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
    // Bytes behind the end of the stream are not part of the body.
    const Inflater::Result result =
        FInflater->feed(data, static_cast<qint64>(size), [this](const char* piece, qint64 n) {
            keep(piece, n);
            return FState == State::Reading;
        });
    if (result == Inflater::Result::Corrupt) {
        FState = State::Corrupt;
        FBytes.clear();
    }
}

void RequestBody::Finish()
{
    if (FState == State::Reading && FInflater && !FInflater->ended() &&
        (FSize > 0 || FInflater->started())) {
        FState = State::Corrupt;
        FBytes.clear();
    }
}
