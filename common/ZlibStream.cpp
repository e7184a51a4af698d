#include "common/ZlibStream.h"

#include <QBuffer>
#include <QIODevice>

#include <zlib.h>

namespace {

constexpr qint64 readChunk = 64 * 1024;
constexpr uInt inflatePiece = 512;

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
struct InflateGuard
{
    z_stream* z;
    ~InflateGuard() { inflateEnd(z); }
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

// windowBits as inflateInit2 takes them: 15 for zlib, 15 + 32 for zlib or gzip by header.
// maxOutput 0 means no cap.
bool inflateDevice(QIODevice& in, QIODevice& out, int windowBits, qint64 maxOutput, QString* error,
                   bool* overCap = nullptr)
{
    if (!rewind(in, "input", error))
        return false;
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return fail(error, QStringLiteral("Unable to start decompression"));
    InflateGuard guard{&z};
    QByteArray input;
    char piece[inflatePiece];
    qint64 written = 0;
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        if (z.avail_in == 0) {
            input = in.read(readChunk);
            if (input.isEmpty())
                return fail(
                    error,
                    in.atEnd()
                        ? QStringLiteral("The compressed data ends too early")
                        : QStringLiteral("Unable to read the input: %1").arg(in.errorString()));
            z.next_in = reinterpret_cast<Bytef*>(input.data());
            z.avail_in = static_cast<uInt>(input.size());
        }
        // Drain everything the current input gives before reading more.
        do {
            z.next_out = reinterpret_cast<Bytef*>(piece);
            z.avail_out = inflatePiece;
            code = inflate(&z, Z_NO_FLUSH);
            if (code == Z_NEED_DICT || code == Z_DATA_ERROR || code == Z_MEM_ERROR ||
                code == Z_STREAM_ERROR)
                return fail(error,
                            QStringLiteral("Corrupt compressed data: %1").arg(zlibReason(z, code)));
            const qint64 produced = inflatePiece - z.avail_out;
            written += produced;
            if (maxOutput > 0 && written > maxOutput) {
                if (overCap)
                    *overCap = true;
                return fail(
                    error,
                    QStringLiteral("The data inflates to more than %1 bytes").arg(maxOutput));
            }
            if (!writeAll(out, piece, produced, error))
                return false;
        } while (code != Z_STREAM_END && z.avail_out == 0);
    }
    return rewind(out, "output", error);
}

bool inflateBytes(const QByteArray& in, QByteArray* out, int windowBits, qint64 maxOutput,
                  QString* error, bool* overCap = nullptr)
{
    QBuffer source;
    source.setData(in);
    QByteArray result;
    QBuffer target(&result);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly) ||
        !inflateDevice(source, target, windowBits, maxOutput, error, overCap))
        return false;
    target.close();
    *out = result;
    return true;
}

} // namespace

bool ZlibStream::decompress(QIODevice& in, QIODevice& out, QString* error)
{
    return inflateDevice(in, out, MAX_WBITS, 0, error);
}

bool ZlibStream::gunzip(const QByteArray& in, QByteArray* out, qint64 maxOutput, QString* error,
                        bool* overCap)
{
    if (overCap)
        *overCap = false;
    return inflateBytes(in, out, MAX_WBITS + 32, maxOutput, error, overCap);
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
    return inflateBytes(in, &out, MAX_WBITS, 0, error);
}
