#include "report/render/PictureCache.h"

#include "report/render/PictureDecoder.h"

QImage PictureCache::picture(const QByteArray& bytes, const QSize& fitInto, bool keepAspectRatio)
{
    const Key key{bytes, fitInto, keepAspectRatio};
    if (const auto it = m_pictures.constFind(key); it != m_pictures.constEnd())
        return it.value();
    QImage image;
    QString reason;
    // Bytes that hold no picture are remembered as such, so they are not read again.
    PictureDecoder::decode(bytes, fitInto, keepAspectRatio, &image, &reason);
    m_bytes += image.sizeInBytes() + bytes.size();
    m_pictures.insert(key, image);
    return image;
}
