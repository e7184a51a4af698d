#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>

// Pictures of one job, decoded once per distinct content and size: a picture repeated on
// every record is decoded once, and each is kept only as large as it prints, so a format
// full of large pictures holds what the output needs, not the pictures' full size.
class PictureCache
{
public:
    // The picture in bytes, no larger than fitInto pixels (empty: its own size); a null
    // image when the bytes hold no picture.
    QImage picture(const QByteArray& bytes, const QSize& fitInto, bool keepAspectRatio);

    // Memory the kept pictures and their keys take.
    qint64 bytes() const { return m_bytes; }
    // Forgets every picture (objects that show one keep their own reference).
    void clear()
    {
        m_pictures.clear();
        m_bytes = 0;
    }

private:
    struct Key
    {
        QByteArray content;
        QSize size;
        bool keepAspectRatio = true;
        bool operator==(const Key& other) const
        {
            return size == other.size && keepAspectRatio == other.keepAspectRatio &&
                   content == other.content;
        }
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.content, key.size.width(), key.size.height(),
                          key.keepAspectRatio);
    }

    QHash<Key, QImage> m_pictures;
    qint64 m_bytes = 0;
};
