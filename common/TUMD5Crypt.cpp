#include "common/TUMD5Crypt.h"

#include "common/NarrowCodePage.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace {

constexpr std::uint32_t sineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr std::uint32_t rotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* block)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* b = block + i * 4;
        x[i] = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
               std::uint32_t(b[3]) << 24;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f = 0;
        int k = 0;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        const std::uint32_t next =
            b + rotateLeft(a + f + x[k] + sineTable[i], shifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

MD5Digest digestOf(const void* data, std::uint32_t length)
{
    MD5Context context;
    TUMD5Crypt::MD5Init(context);
    TUMD5Crypt::MD5Update(context, data, length);
    MD5Digest digest{};
    TUMD5Crypt::MD5Final(context, digest);
    return digest;
}

} // namespace

void TUMD5Crypt::MD5Init(MD5Context& Context)
{
    Context.state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    Context.count = {0, 0};
    Context.buffer.fill(0);
}

void TUMD5Crypt::MD5Update(MD5Context& Context, const void* Input, std::uint32_t Length)
{
    const auto* in = static_cast<const std::uint8_t*>(Input);
    std::uint32_t index = (Context.count[0] >> 3) & 0x3F;
    const std::uint32_t bitsLow = Length << 3;
    Context.count[0] += bitsLow;
    if (Context.count[0] < bitsLow)
        ++Context.count[1];
    Context.count[1] += Length >> 29;

    std::uint32_t used = 0;
    const std::uint32_t partLength = 64 - index;
    if (Length >= partLength) {
        std::memcpy(Context.buffer.data() + index, in, partLength);
        transform(Context.state, Context.buffer.data());
        for (used = partLength; used + 63 < Length; used += 64)
            transform(Context.state, in + used);
        index = 0;
    }
    if (Length > used)
        std::memcpy(Context.buffer.data() + index, in + used, Length - used);
}

void TUMD5Crypt::MD5Final(MD5Context& Context, MD5Digest& Digest)
{
    std::uint8_t bits[8];
    for (int i = 0; i < 8; ++i)
        bits[i] = static_cast<std::uint8_t>(Context.count[i / 4] >> (8 * (i % 4)));
    const std::uint32_t index = (Context.count[0] >> 3) & 0x3F;
    const std::uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    static constexpr std::uint8_t padding[64] = {0x80};
    MD5Update(Context, padding, padLength);
    MD5Update(Context, bits, 8);
    for (int i = 0; i < 16; ++i)
        Digest[static_cast<size_t>(i)] =
            static_cast<std::uint8_t>(Context.state[static_cast<size_t>(i / 4)] >> (8 * (i % 4)));
    Context = MD5Context{};
}

MD5Digest TUMD5Crypt::MD5String(const QString& M)
{
    const QByteArray bytes = NarrowCodePage::encode(M);
    return digestOf(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
}

MD5Digest TUMD5Crypt::MD5File(const QString& N)
{
    QFile file(N);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return digestOf(nullptr, 0);
    const qint64 size = file.size();
    uchar* mapped = file.map(0, size);
    if (!mapped)
        return digestOf(nullptr, 0);
    MD5Context context;
    MD5Init(context);
    // Length is 32 bits wide; files past 4 GiB go in slices.
    constexpr qint64 slice = qint64(1) << 30;
    for (qint64 at = 0; at < size; at += slice)
        MD5Update(context, mapped + at, static_cast<std::uint32_t>(std::min(slice, size - at)));
    file.unmap(mapped);
    MD5Digest digest{};
    MD5Final(context, digest);
    return digest;
}

QString TUMD5Crypt::MD5Print(const MD5Digest& D)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(D.data()), static_cast<qsizetype>(D.size()))
            .toHex());
}

QString TUMD5Crypt::UGetMd5Str(const QString& SourceStr)
{
    return MD5Print(MD5String(SourceStr)).toUpper();
}
