#pragma once

#include "report/core/TfrxView.h"

#include <QByteArray>

class QIODevice;

// A picture. Picture.PropData holds the picture in the format's binary property stream
// (a graphic class name and the JPEG, PNG or BMP bytes); imageData() gives those bytes.
class TfrxPictureView : public TfrxView
{
public:
    explicit TfrxPictureView(const QString& className = QStringLiteral("TfrxPictureView"));
    Frx::Kind kind() const override { return Frx::Kind::Picture; }

    // The picture file's bytes (empty when the object holds no picture).
    QByteArray imageData() const;
    // "jpeg", "png", "bmp", "gif" or empty, from the leading bytes.
    QString imageFormat() const;
    bool hasPicture() const { return !imageData().isEmpty(); }

    // Loads picture bytes read from the stream's start. Bytes of no known picture format
    // leave the object without a picture; false only when the stream cannot be read.
    bool LoadPictureFromStream(QIODevice& stream, QString* error = nullptr);
    void setImageData(const QByteArray& bytes);
    void clearPicture();

    bool stretched() const { return boolProp(QStringLiteral("Stretched"), true); }
    bool keepAspectRatio() const { return boolProp(QStringLiteral("KeepAspectRatio"), true); }
    bool center() const { return boolProp(QStringLiteral("Center"), false); }
    void setStretched(bool v) { setBoolProp(QStringLiteral("Stretched"), v); }
    void setKeepAspectRatio(bool v) { setBoolProp(QStringLiteral("KeepAspectRatio"), v); }
    void setCenter(bool v) { setBoolProp(QStringLiteral("Center"), v); }
    bool transparent() const { return boolProp(QStringLiteral("Transparent"), false); }
    QString fileLink() const { return prop(QStringLiteral("FileLink")); }

    static QString detectFormat(const QByteArray& bytes);

protected:
    void propertyChanged(const QString& name) override;

private:
    mutable QByteArray m_cache;
    mutable bool m_cacheValid = false;
};
