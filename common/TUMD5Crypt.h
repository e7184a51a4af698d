#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Running state of one digest: the four state words, the number of bits processed so far
// (low word first) and the partial input block.
struct MD5Context
{
    std::array<std::uint32_t, 4> state{};
    std::array<std::uint32_t, 2> count{};
    std::array<std::uint8_t, 64> buffer{};
};

using MD5Digest = std::array<std::uint8_t, 16>;

// MD5 (RFC 1321). Texts are hashed in their GBK byte form (ASCII one byte per character).
// Stateless: every digest keeps its state in the caller's context; reached through the shared
// instance UMD5Crypt.
class TUMD5Crypt
{
public:
    static void MD5Init(MD5Context& Context);
    static void MD5Update(MD5Context& Context, const void* Input, std::uint32_t Length);
    // Pads, writes the digest and clears the context.
    static void MD5Final(MD5Context& Context, MD5Digest& Digest);

    static MD5Digest MD5String(const QString& M);
    // Reads the file through a read-only mapping; a file that cannot be opened, is empty or
    // cannot be mapped yields the digest of no data.
    static MD5Digest MD5File(const QString& N);
    // 32 lower-case hexadecimal digits.
    static QString MD5Print(const MD5Digest& D);
    static bool MD5Match(const MD5Digest& D1, const MD5Digest& D2) { return D1 == D2; }
    // MD5Print of MD5String, in upper case.
    static QString UGetMd5Str(const QString& SourceStr);
};

inline constexpr TUMD5Crypt UMD5Crypt{};
