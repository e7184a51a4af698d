#include "common/ByteArrayList.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <limits>

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool readInt(QIODevice& in, qint32& value)
{
    char raw[4];
    if (in.read(raw, 4) != 4)
        return false;
    value = qFromLittleEndian<qint32>(raw);
    return true;
}

QByteArray intBytes(qint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    return QByteArray(raw, 4);
}

} // namespace

bool ByteArrayList::write(const QList<QByteArray>& items, QIODevice& out, QString* error)
{
    if (items.size() > std::numeric_limits<qint32>::max())
        return fail(error, QStringLiteral("Too many elements"));
    QByteArray bytes = intBytes(static_cast<qint32>(items.size() - 1));
    for (const QByteArray& item : items) {
        if (item.size() > std::numeric_limits<qint32>::max())
            return fail(error, QStringLiteral("An element is too large"));
        bytes += intBytes(static_cast<qint32>(item.size()));
        bytes += item;
    }
    if (auto* buffer = qobject_cast<QBuffer*>(&out))
        buffer->buffer().clear();
    if (!out.isOpen() || out.isSequential() || !out.seek(0) || out.write(bytes) != bytes.size() ||
        !out.seek(0))
        return fail(error, QStringLiteral("Unable to write the stream: %1").arg(out.errorString()));
    return true;
}

bool ByteArrayList::read(QIODevice& in, QList<QByteArray>& items, QString* error)
{
    if (!in.isOpen() || in.isSequential() || !in.seek(0))
        return fail(error, QStringLiteral("The stream cannot be positioned at its start"));
    auto broken = [&](const QString& reason) {
        in.seek(0);
        return fail(error, reason);
    };
    qint32 high = 0;
    if (!readInt(in, high))
        return broken(QStringLiteral("The stream ends before its element count"));
    if (high < -1)
        return broken(QStringLiteral("Negative element count %1").arg(qint64(high) + 1));
    QList<QByteArray> result;
    for (qint64 i = 0; i <= high; ++i) {
        qint32 length = 0;
        if (!readInt(in, length))
            return broken(QStringLiteral("The stream ends before element %1").arg(i));
        if (length < 0)
            return broken(QStringLiteral("Element %1 has a negative length").arg(i));
        // Checked before reading so a damaged length cannot ask for gigabytes.
        if (length > in.size() - in.pos())
            return broken(QStringLiteral("The stream ends inside element %1").arg(i));
        result.append(length == 0 ? QByteArray() : in.read(length));
    }
    in.seek(0);
    items = result;
    return true;
}
