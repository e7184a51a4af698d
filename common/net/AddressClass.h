#pragma once

#include <sys/socket.h>

// Which addresses a request made for outside content may connect to. Loopback, link-local,
// private, shared and unspecified addresses reach this PC or its local network, so content
// named by a web page or a label format must not be fetched from them unless configured.
namespace AddressClass {

// True for an IPv4 or IPv6 address on the public internet (IPv4-mapped IPv6 addresses are
// judged as IPv4); false for the local kinds above, multicast and unknown families.
bool isPublic(const sockaddr* address);

} // namespace AddressClass
