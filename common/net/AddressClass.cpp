#include "common/net/AddressClass.h"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace {

bool isPublicV4(uint32_t a) // host byte order
{
    const auto in = [a](uint32_t net, int bits) {
        return bits == 0 || (a >> (32 - bits)) == (net >> (32 - bits));
    };
    return !(in(0x00000000, 8) ||  // "this network", 0.0.0.0
             in(0x0A000000, 8) ||  // 10/8 private
             in(0x64400000, 10) || // 100.64/10 shared (carrier NAT)
             in(0x7F000000, 8) ||  // loopback
             in(0xA9FE0000, 16) || // 169.254/16 link-local
             in(0xAC100000, 12) || // 172.16/12 private
             in(0xC0000000, 24) || // 192.0.0/24 protocol assignments
             in(0xC0A80000, 16) || // 192.168/16 private
             in(0xC6120000, 15) || // 198.18/15 benchmarking
             in(0xE0000000, 4) ||  // multicast
             in(0xF0000000, 4));   // reserved, broadcast
}

} // namespace

bool AddressClass::isPublic(const sockaddr* address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, address, sizeof v4);
        return isPublicV4(ntohl(v4.sin_addr.s_addr));
    }
    if (address->sa_family != AF_INET6)
        return false;
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof v6);
    const unsigned char* b = v6.sin6_addr.s6_addr;
    static const unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(b, mappedPrefix, 12) == 0)
        return isPublicV4(uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 |
                          b[15]);
    static const unsigned char zero[15] = {};
    if (std::memcmp(b, zero, 15) == 0)
        return false; // :: and ::1
    if ((b[0] & 0xFE) == 0xFC)
        return false; // fc00::/7 unique local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80)
        return false; // fe80::/10 link-local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0)
        return false; // fec0::/10 old site-local
    if (b[0] == 0xFF)
        return false; // multicast
    if (std::memcmp(b, zero, 12) == 0)
        return false; // IPv4-compatible, deprecated
    return true;
}
