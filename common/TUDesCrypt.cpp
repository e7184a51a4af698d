#include "common/TUDesCrypt.h"

#include "common/NarrowCodePage.h"

#include <QByteArray>

#include <algorithm>

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

DesBlockCipher::Block blockAt(const QByteArray& bytes, qsizetype offset)
{
    DesBlockCipher::Block block{};
    const qsizetype n = std::min<qsizetype>(block.size(), bytes.size() - offset);
    std::copy_n(bytes.constData() + offset, n, block.begin());
    return block;
}

} // namespace

DesBlockCipher::Block TUDesCrypt::KeyFromText(const QString& aKey)
{
    DesBlockCipher::Block key{};
    for (qsizetype i = 0; i < aKey.size(); ++i) {
        auto& byte = key[static_cast<size_t>((i + 1) % 8)];
        byte = static_cast<std::uint8_t>(byte + (aKey.at(i).unicode() & 0xFF));
    }
    return key;
}

QString TUDesCrypt::EnCrypt(const QString& aStr, const QString& aKey)
{
    m_cipher.emplace(KeyFromText(aKey));
    QByteArray bytes = NarrowCodePage::encode(aStr);
    if (bytes.isEmpty())
        bytes = QByteArray(8, '\0');
    QByteArray out;
    out.reserve((bytes.size() + 7) / 8 * 8);
    for (qsizetype at = 0; at < bytes.size(); at += 8) {
        const auto block = m_cipher->encrypt(blockAt(bytes, at));
        out.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
    m_cipher.reset();
    return QString::fromLatin1(out.toHex().toUpper());
}

QString TUDesCrypt::DeCrypt(const QString& aStr, const QString& aKey)
{
    QByteArray bytes;
    bytes.reserve(aStr.size() / 2 + 1);
    for (qsizetype i = 0; i < aStr.size(); i += 2) {
        const int high = hexValue(aStr.at(i));
        const int low = i + 1 < aStr.size() ? hexValue(aStr.at(i + 1)) : 0;
        if (high < 0 || low < 0)
            return QString();
        // A single last character is a byte value of its own ("A" is 0x0A).
        bytes.append(static_cast<char>(i + 1 < aStr.size() ? high * 16 + low : high));
    }
    m_cipher.emplace(KeyFromText(aKey));
    QByteArray plain;
    plain.reserve(bytes.size() + 8);
    for (qsizetype at = 0; at < bytes.size(); at += 8) {
        const auto block = m_cipher->decrypt(blockAt(bytes, at));
        plain.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
    m_cipher.reset();
    const qsizetype zero = plain.indexOf('\0');
    if (zero >= 0)
        plain.truncate(zero);
    return NarrowCodePage::decode(plain);
}
