#include "common/DesBlockCipher.h"

#include <nettle/des.h>

DesBlockCipher::DesBlockCipher(const Block& key) : m_ctx(std::make_unique<des_ctx>())
{
    // The result only tells whether the key is weak; the schedule is complete either way.
    static_cast<void>(des_set_key(m_ctx.get(), key.data()));
}

DesBlockCipher::~DesBlockCipher() = default;

DesBlockCipher::Block DesBlockCipher::encrypt(const Block& plain) const
{
    Block out{};
    des_encrypt(m_ctx.get(), out.size(), out.data(), plain.data());
    return out;
}

DesBlockCipher::Block DesBlockCipher::decrypt(const Block& cipher) const
{
    Block out{};
    des_decrypt(m_ctx.get(), out.size(), out.data(), cipher.data());
    return out;
}
