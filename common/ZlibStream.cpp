#include "common/ZlibStream.h"

#include "common/Inflater.h"

#include <QBuffer>
#include <QIODevice>

#include <zlib.h>

namespace {

constexpr qint64 readChunk = 64 * 1024;
constexpr int inflatePiece = 512;

int zlibLevel(int level)
{
    switch (level) {
    case clNone:
        return Z_NO_COMPRESSION;
    case clDefault:
        return Z_DEFAULT_COMPRESSION;
    case clMax:
        return Z_BEST_COMPRESSION;
    default:
        return Z_BEST_SPEED;
    }
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

QString zlibReason(const z_stream& z, int code)
{
    return z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("zlib error %1").arg(code);
}

bool writeAll(QIODevice& out, const char* data, qint64 size, QString* error)
{
    if (size > 0 && out.write(data, size) != size)
        return fail(error, QStringLiteral("Unable to write the output: %1").arg(out.errorString()));
    return true;
}

bool rewind(QIODevice& device, const char* role, QString* error)
{
    if (!device.isOpen() || device.isSequential() || !device.seek(0))
        return fail(error, QStringLiteral("The %1 stream cannot be positioned at its start")
                               .arg(QLatin1String(role)));
    return true;
}

// deflateEnd/inflateEnd on every way out.
struct DeflateGuard
{
    z_stream* z;
    ~DeflateGuard() { deflateEnd(z); }
};

} // namespace

bool ZlibStream::compress(QIODevice& in, QIODevice& out, int level, QString* error)
{
    if (!rewind(in, "input", error))
        return false;
    z_stream z{};
    if (deflateInit(&z, zlibLevel(level)) != Z_OK)
        return fail(error, QStringLiteral("Unable to start compression"));
    DeflateGuard guard{&z};
    QByteArray input;
    QByteArray output(readChunk, Qt::Uninitialized);
    bool atEnd = false;
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        if (z.avail_in == 0 && !atEnd) {
            input = in.read(readChunk);
            if (input.isEmpty() && !in.atEnd())
                return fail(error,
                            QStringLiteral("Unable to read the input: %1").arg(in.errorString()));
            atEnd = in.atEnd() || input.isEmpty();
            z.next_in = reinterpret_cast<Bytef*>(input.data());
            z.avail_in = static_cast<uInt>(input.size());
        }
        z.next_out = reinterpret_cast<Bytef*>(output.data());
        z.avail_out = static_cast<uInt>(output.size());
        code = deflate(&z, atEnd ? Z_FINISH : Z_NO_FLUSH);
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
            return fail(error, zlibReason(z, code));
        if (!writeAll(out, output.constData(), output.size() - z.avail_out, error))
            return false;
    }
    return rewind(out, "output", error);
}

namespace {

// maxOutput 0 means no cap.
bool inflateDevice(QIODevice& in, QIODevice& out, Inflater::Header header, qint64 maxOutput,
                   QString* error, bool* overCap = nullptr)
{
    if (!rewind(in, "input", error))
        return false;
    Inflater inflater(header, inflatePiece);
    qint64 written = 0;
    bool over = false;
    QString writeError;
    const Inflater::Sink sink = [&](const char* data, qint64 size) {
        written += size;
        if (maxOutput > 0 && written > maxOutput) {
            over = true;
            return false;
        }
        return writeAll(out, data, size, &writeError);
    };
    for (;;) {
        const QByteArray input = in.read(readChunk);
        if (input.isEmpty())
            return fail(error,
                        in.atEnd()
                            ? QStringLiteral("The compressed data ends too early")
                            : QStringLiteral("Unable to read the input: %1").arg(in.errorString()));
        switch (inflater.feed(input.constData(), input.size(), sink)) {
        case Inflater::Result::NeedsMore:
            break;
        case Inflater::Result::Ended:
            return rewind(out, "output", error);
        case Inflater::Result::Corrupt:
            return fail(error,
                        QStringLiteral("Corrupt compressed data: %1").arg(inflater.reason()));
        case Inflater::Result::Stopped:
            if (!over)
                return fail(error, writeError);
            if (overCap)
                *overCap = true;
            return fail(error,
                        QStringLiteral("The data inflates to more than %1 bytes").arg(maxOutput));
        }
    }
}

bool inflateBytes(const QByteArray& in, QByteArray* out, Inflater::Header header, qint64 maxOutput,
                  QString* error, bool* overCap = nullptr)
{
    QBuffer source;
    source.setData(in);
    QByteArray result;
    QBuffer target(&result);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly) ||
        !inflateDevice(source, target, header, maxOutput, error, overCap))
        return false;
    target.close();
    *out = result;
    return true;
}

} // namespace

bool ZlibStream::decompress(QIODevice& in, QIODevice& out, QString* error)
{
    return inflateDevice(in, out, Inflater::Header::Zlib, 0, error);
}

bool ZlibStream::gunzip(const QByteArray& in, QByteArray* out, qint64 maxOutput, QString* error,
                        bool* overCap)
{
    if (overCap)
        *overCap = false;
    return inflateBytes(in, out, Inflater::Header::ZlibOrGzip, maxOutput, error, overCap);
}

bool ZlibStream::compress(const QByteArray& in, QByteArray& out, int level, QString* error)
{
    QBuffer source;
    source.setData(in);
    QByteArray result;
    QBuffer target(&result);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly) ||
        !compress(source, target, level, error))
        return false;
    target.close();
    out = result;
    return true;
}

bool ZlibStream::decompress(const QByteArray& in, QByteArray& out, QString* error)
{
    return inflateBytes(in, &out, Inflater::Header::Zlib, 0, error);
}
