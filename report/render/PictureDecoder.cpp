#include "report/render/PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>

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
    return decode(bytes, QSize(), true, image, error);
}

bool PictureDecoder::decode(const QByteArray& bytes, const QSize& fitInto, bool keepAspectRatio,
                            QImage* image, QString* error)
{
    const qsizetype start = imageStart(bytes);
    if (start < 0) {
        if (error)
            *error = QStringLiteral("%1字节的数据中没有JPEG、PNG、BMP或GIF图片").arg(bytes.size());
        return false;
    }
    QByteArray data = QByteArray::fromRawData(bytes.constData() + start, bytes.size() - start);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (!fitInto.isEmpty() && full.isValid() &&
        (full.width() > fitInto.width() || full.height() > fitInto.height())) {
        // Readers that can decode at a smaller size (JPEG) never hold the full picture.
        reader.setScaledSize(
            full.scaled(fitInto, keepAspectRatio ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio)
                .expandedTo(QSize(1, 1)));
    }
    QImage decoded;
    if (!reader.read(&decoded)) {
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
