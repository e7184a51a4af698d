#include "host/gateway/RequestBody.h"

RequestBody::RequestBody(qint64 limit, Coding coding, bool keep) : m_limit(limit), m_keep(keep)
{
    if (coding != Coding::Identity)
        m_inflater = std::make_unique<Inflater>(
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
    m_size += size;
    if (m_size > m_limit) {
        m_state = State::TooLarge;
        m_bytes.clear();
        m_bytes.squeeze();
        return;
    }
    if (m_keep)
        m_bytes.append(data, size);
}

void RequestBody::Append(const char* data, size_t size)
{
    if (m_state != State::Reading || size == 0)
        return;
    if (!m_inflater) {
        keep(data, static_cast<qint64>(size));
        return;
    }
    // Bytes behind the end of the stream are not part of the body.
    const Inflater::Result result =
        m_inflater->feed(data, static_cast<qint64>(size), [this](const char* piece, qint64 n) {
            keep(piece, n);
            return m_state == State::Reading;
        });
    if (result == Inflater::Result::Corrupt) {
        m_state = State::Corrupt;
        m_bytes.clear();
    }
}

void RequestBody::Finish()
{
    if (m_state == State::Reading && m_inflater && !m_inflater->ended() &&
        (m_size > 0 || m_inflater->started())) {
        m_state = State::Corrupt;
        m_bytes.clear();
    }
}
