#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// A list of byte arrays in one stream: the high index (count - 1), then per element its
// length and its bytes; integers are 4-byte signed little-endian, an empty element has
// length 0.
class ByteArrayList
{
public:
    // Writes from the device's start, replacing what was there when it is a buffer, and
    // leaves the device at its start.
    static bool write(const QList<QByteArray>& items, QIODevice& out, QString* error = nullptr);
    // Reads from the device's start and leaves it there. A negative length or count, or a
    // stream that ends early, gives false and leaves items unchanged.
    static bool read(QIODevice& in, QList<QByteArray>& items, QString* error = nullptr);
};
