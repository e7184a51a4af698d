#pragma once

#include "common/DesBlockCipher.h"

#include <QString>

#include <optional>

// DES for texts: ECB over the GBK bytes of the text (ASCII one byte per character), the last
// block filled up with zero bytes, the result as upper-case hexadecimal. One object serves one
// call at a time: it holds the cipher of the call that runs.
class TUDesCrypt
{
public:
    // Each character's code adds its low eight bits to byte (position mod 8), positions
    // counted from 1, so the eighth character lands in byte 0. Parity bits stay as they are.
    static DesBlockCipher::Block KeyFromText(const QString& aKey);

    QString EnCrypt(const QString& aStr, const QString& aKey);
    // The plain text, cut at its first zero byte; empty on any failure (a character other
    // than a hexadecimal digit, for one). An odd last character is a byte value of its own.
    QString DeCrypt(const QString& aStr, const QString& aKey);

private:
    std::optional<DesBlockCipher> m_cipher;
};
