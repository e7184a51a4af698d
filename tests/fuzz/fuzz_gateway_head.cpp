// A request as a hostile page or program sends it to the gateway's server: the input goes out
// as it is on a fresh loopback connection, the sending side then closes. The server answers
// or closes, and keeps serving: every 64th input a plain request must be answered.
#include "host/gateway/TGatewayServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Sends bytes, closes the sending side and reads until the server closes (or 2 s pass).
QByteArray exchange(int port, const char* data, size_t size)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return QByteArray();
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    QByteArray answer;
    char buffer[4096];
    pollfd poller{fd, POLLIN, 0};
    while (::poll(&poller, 1, 2000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    ::close(fd);
    return answer;
}

struct Server
{
    TGatewayServer server{
        nullptr,
        [](const TGatewayServer::Request& request) {
            return TGatewayServer::Reply{200, "text/plain", request.body.left(64)};
        },
        limits()};
    int port = 0;

    static GatewayLimits limits()
    {
        GatewayLimits limits;
        limits.maxBody = 1 << 20;
        limits.headDeadline = 100ms;
        limits.bodyDeadline = 100ms;
        limits.sendDeadline = 1000ms;
        return limits;
    }

    Server()
    {
        for (int attempt = 0; attempt < 20 && !port; ++attempt) {
            const int candidate = freePort();
            if (server.Start(candidate, nullptr))
                port = candidate;
        }
        if (!port)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Server server;
    static unsigned count = 0;
    exchange(server.port, reinterpret_cast<const char*>(data), size);
    if (++count % 64 == 0) {
        static const char plain[] = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (!exchange(server.port, plain, sizeof plain - 1).startsWith("HTTP/1.1 200"))
            std::abort();
    }
    return 0;
}
