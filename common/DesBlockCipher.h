#pragma once

#include <array>
#include <cstdint>
#include <memory>

struct des_ctx;

// The raw DES block cipher (FIPS 46-3) on one 8-byte key; parity bits of the key are ignored
// by the algorithm and weak keys are accepted, since keys come from arbitrary key texts.
class DesBlockCipher
{
public:
    using Block = std::array<std::uint8_t, 8>;

    explicit DesBlockCipher(const Block& key);
    ~DesBlockCipher();
    DesBlockCipher(const DesBlockCipher&) = delete;
    DesBlockCipher& operator=(const DesBlockCipher&) = delete;

    Block encrypt(const Block& plain) const;
    Block decrypt(const Block& cipher) const;

private:
    std::unique_ptr<des_ctx> m_ctx;
};
