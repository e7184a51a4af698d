#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Turns stored picture data into an image and places it in a picture object's box.
class PictureDecoder
{
public:
    // Decodes JPEG, PNG, BMP or GIF bytes. The bytes may carry the wrapper that label
    // formats store around a picture (property name, graphic class name, length) before
    // the image itself. False with a reason when no picture is recognised.
    static bool decode(const QByteArray& bytes, QImage* image, QString* error);
    // As decode, but no larger than fitInto pixels (an empty size: any size): the aspect
    // ratio is kept or the picture takes fitInto's shape. Smaller pictures keep their size.
    static bool decode(const QByteArray& bytes, const QSize& fitInto, bool keepAspectRatio,
                       QImage* image, QString* error);

    // Where a picture of the given pixel size lands in box: stretched to the box (keeping
    // its aspect ratio when asked), or at its own size; centred or at the top left.
    static QRectF placement(const QSizeF& picture, const QRectF& box, bool stretched,
                            bool keepAspectRatio, bool center);
};
