#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Compression levels offered to callers, mapped to zlib 0, 1, Z_DEFAULT_COMPRESSION (6) and 9.
enum TCompressionLevel
{
    clNone,
    clFastest,
    clDefault,
    clMax
};

// zlib (RFC 1950) streams between devices and byte arrays. Input devices are read from their
// start; output is written at the device's position, which is put back to the start afterwards.
class ZlibStream
{
public:
    // A level outside the four counts as clFastest.
    static bool compress(QIODevice& in, QIODevice& out, int level, QString* error = nullptr);
    // Inflates in pieces of 512 bytes. A corrupt or cut-off stream gives false; bytes after
    // the end of the zlib stream are ignored.
    static bool decompress(QIODevice& in, QIODevice& out, QString* error = nullptr);

    static bool compress(const QByteArray& in, QByteArray& out, int level,
                         QString* error = nullptr);
    static bool decompress(const QByteArray& in, QByteArray& out, QString* error = nullptr);

    // gzip (RFC 1952) or zlib data, told apart by their header, inflated up to maxOutput bytes
    // (0: no cap); data that inflates to more gives false, so a small bomb cannot fill memory,
    // and sets overCap when given (callers word that case for their own users).
    static bool gunzip(const QByteArray& in, QByteArray* out, qint64 maxOutput,
                       QString* error = nullptr, bool* overCap = nullptr);
};
