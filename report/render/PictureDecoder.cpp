#include "report/render/PictureDecoder.h"

#include <array>

namespace {

struct Magic
{
    const char* bytes;
    int size;
};

constexpr std::array kMagics{
    Magic{"\xFF\xD8\xFF", 3},
    Magic{"\x89PNG\r\n\x1A\n", 8},
    Magic{"GIF8", 4},
    Magic{"BM", 2},
};

// The wrapper in front of the image is short (a property name, a class name and a few
// length bytes); looking further would only find false signatures inside image data.
constexpr int kWrapperLimit = 512;

qsizetype imageStart(const QByteArray& bytes)
{
    qsizetype best = -1;
    const QByteArray head = bytes.left(kWrapperLimit);
    for (const Magic& magic : kMagics) {
        const qsizetype at = head.indexOf(QByteArray::fromRawData(magic.bytes, magic.size));
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    return best;
}

} // namespace

bool PictureDecoder::decode(const QByteArray& bytes, QImage* image, QString* error)
{
    const qsizetype start = imageStart(bytes);
    if (start < 0) {
        if (error)
            *error = QStringLiteral("%1字节的数据中没有JPEG、PNG、BMP或GIF图片").arg(bytes.size());
        return false;
    }
    QImage decoded;
    if (!decoded.loadFromData(bytes.mid(start))) {
        if (error)
            *error = QStringLiteral("图片数据已损坏（%1字节）").arg(bytes.size() - start);
        return false;
    }
    *image = decoded;
    return true;
}

QRectF PictureDecoder::placement(const QSizeF& picture, const QRectF& box, bool stretched,
                                 bool keepAspectRatio, bool center)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    QSizeF size = picture;
    if (stretched) {
        size = keepAspectRatio ? picture.scaled(box.size(), Qt::KeepAspectRatio) : box.size();
    }
    QPointF topLeft = box.topLeft();
    if (center) {
        topLeft = QPointF(box.left() + (box.width() - size.width()) / 2,
                          box.top() + (box.height() - size.height()) / 2);
    }
    return QRectF(topLeft, size);
}
