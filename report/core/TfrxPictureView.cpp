#include "report/core/TfrxPictureView.h"

#include <QIODevice>
#include <QtEndian>

namespace {

const QString PropData = QStringLiteral("Picture.PropData");

bool startsWithImage(const QByteArray& b, qsizetype at)
{
    return !TfrxPictureView::detectFormat(b.mid(at, 8)).isEmpty();
}

// The graphic stream inside the "Data" property: a class name, then either the picture
// file itself or a 32-bit size followed by it (bitmaps and JPEG images).
QByteArray graphicBytes(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    const int nameLen = quint8(data[0]);
    qsizetype pos = 1 + nameLen;
    if (pos > data.size())
        return {};
    if (startsWithImage(data, pos))
        return data.mid(pos);
    if (pos + 4 <= data.size()) {
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + pos);
        if (startsWithImage(data, pos + 4) || pos + 4 + qsizetype(size) == data.size())
            return data.mid(pos + 4, qMin<qsizetype>(size, data.size() - pos - 4));
    }
    return data.mid(pos);
}

// Walks the binary property list ("name", value type, value) for the "Data" property.
QByteArray dataProperty(const QByteArray& b)
{
    qsizetype pos = 0;
    while (pos < b.size()) {
        const int len = quint8(b[pos]);
        if (len == 0)
            break;
        const QByteArray name = b.mid(pos + 1, len);
        pos += 1 + len;
        if (pos >= b.size())
            break;
        const quint8 type = quint8(b[pos++]);
        if (type != 0x0A) // only binary values are expected here
            break;
        if (pos + 4 > b.size())
            break;
        const quint32 size = qFromLittleEndian<quint32>(b.constData() + pos);
        pos += 4;
        if (name == "Data")
            return b.mid(pos, qMin<qsizetype>(size, b.size() - pos));
        pos += size;
    }
    return {};
}

QByteArray le32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

} // namespace

TfrxPictureView::TfrxPictureView(const QString& className) : TfrxView(className) {}

QString TfrxPictureView::detectFormat(const QByteArray& b)
{
    if (b.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpeg");
    if (b.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    if (b.startsWith("BM"))
        return QStringLiteral("bmp");
    if (b.startsWith("GIF8"))
        return QStringLiteral("gif");
    return QString();
}

QByteArray TfrxPictureView::imageData() const
{
    if (!m_cacheValid) {
        const QByteArray raw = QByteArray::fromHex(prop(PropData).toLatin1());
        QByteArray data = dataProperty(raw);
        m_cache = graphicBytes(data);
        if (m_cache.isEmpty() && !raw.isEmpty()) {
            // Unknown layout: take the first picture signature found.
            qsizetype first = -1;
            for (const char* sig : {"\xFF\xD8\xFF", "\x89PNG\r\n", "GIF8"}) {
                const qsizetype at = raw.indexOf(sig);
                if (at >= 0 && (first < 0 || at < first))
                    first = at;
            }
            if (first >= 0)
                m_cache = raw.mid(first);
        }
        m_cacheValid = true;
    }
    return m_cache;
}

QString TfrxPictureView::imageFormat() const
{
    return detectFormat(imageData().left(8));
}

bool TfrxPictureView::LoadPictureFromStream(QIODevice& stream, QString* error)
{
    if (!stream.isOpen() && !stream.open(QIODevice::ReadOnly)) {
        if (error)
            *error = stream.errorString();
        return false;
    }
    if (!stream.isSequential())
        stream.seek(0);
    setImageData(stream.readAll());
    return true;
}

void TfrxPictureView::setImageData(const QByteArray& bytes)
{
    const QString fmt = detectFormat(bytes.left(8));
    if (fmt.isEmpty()) {
        clearPicture();
        return;
    }
    QByteArray className;
    QByteArray graphic;
    if (fmt == u"jpeg") {
        className = "TJPEGImage";
        graphic = le32(quint32(bytes.size())) + bytes;
    } else if (fmt == u"bmp") {
        className = "TBitmap";
        graphic = le32(quint32(bytes.size())) + bytes;
    } else if (fmt == u"png") {
        className = "TPngImage";
        graphic = bytes;
    } else {
        className = "TGIFImage";
        graphic = bytes;
    }
    QByteArray data;
    data.append(char(className.size()));
    data.append(className);
    data.append(graphic);
    QByteArray prop;
    prop.append(char(4));
    prop.append("Data");
    prop.append(char(0x0A));
    prop.append(le32(quint32(data.size())));
    prop.append(data);
    prop.append(char(0));
    setProp(PropData, QString::fromLatin1(prop.toHex().toUpper()));
}

void TfrxPictureView::clearPicture()
{
    removeProp(PropData);
}

void TfrxPictureView::propertyChanged(const QString& name)
{
    if (name.isEmpty() || name.compare(PropData, Qt::CaseInsensitive) == 0) {
        m_cacheValid = false;
        m_cache.clear();
    }
}
