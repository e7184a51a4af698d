#include "host/TSocketStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

void addressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    }
    ip = text;
}

} // namespace

bool TSocketStream::wait(short events) const
{
    pollfd fd{m_sock, events, 0};
    for (;;) {
        const int n = ::poll(&fd, 1, m_timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (fd.revents & (events | POLLHUP)) != 0;
    }
}

bool TSocketStream::is_readable() const
{
    return wait(POLLIN);
}

bool TSocketStream::is_writable() const
{
    return wait(POLLOUT);
}

ssize_t TSocketStream::read(char* ptr, size_t size)
{
    if (!is_readable())
        return -1;
    for (;;) {
        const ssize_t n = ::recv(m_sock, ptr, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

ssize_t TSocketStream::write(const char* ptr, size_t size)
{
    if (!is_writable())
        return -1;
    for (;;) {
        const ssize_t n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

void TSocketStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void TSocketStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

std::string TSocketStream::Peek(size_t size) const
{
    std::string data(size, '\0');
    ssize_t have = 0;
    // The peer may send the request line in pieces; look again until enough arrived.
    for (int round = 0; round < 50; ++round) {
        if (!wait(POLLIN))
            break;
        const ssize_t n = ::recv(m_sock, data.data(), size, MSG_PEEK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const bool grew = n > have;
        have = n;
        if (static_cast<size_t>(have) == size || data.find(' ') < static_cast<size_t>(have))
            break;
        if (!grew) {
            pollfd fd{m_sock, POLLIN, 0};
            ::poll(&fd, 1, 10);
        }
    }
    data.resize(static_cast<size_t>(have > 0 ? have : 0));
    return data;
}
