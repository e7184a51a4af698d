#include "host/TGatewayServer.h"

#include "host/TSocketStream.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace {

bool handledMethod(const std::string& start)
{
    const size_t space = start.find(' ');
    const std::string method = start.substr(0, space);
    return method == "GET" || method == "HEAD" || method == "POST";
}

// Reads the request head and a body of known length, so that closing the connection does not
// reset it before the client has read the answer.
void drainRequest(TSocketStream& stream)
{
    std::string head;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos && head.size() < 64 * 1024) {
        const ssize_t n = stream.read(buffer, sizeof buffer);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<size_t>(n));
        headEnd = head.find("\r\n\r\n");
    }
    if (headEnd == std::string::npos)
        return;
    std::string lower = head.substr(0, headEnd);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t left = 0;
    const size_t at = lower.find("\r\ncontent-length:");
    if (at != std::string::npos)
        left = std::strtoull(lower.c_str() + at + 17, nullptr, 10);
    const size_t already = head.size() - headEnd - 4;
    left = left > already ? std::min<size_t>(left - already, 16 * 1024 * 1024) : 0;
    while (left > 0) {
        const ssize_t n = stream.read(buffer, std::min(sizeof buffer, left));
        if (n <= 0)
            return;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

bool TGatewayServer::process_and_close_socket(socket_t sock)
{
    TSocketStream stream(sock, ReadTimeoutMs);
    bool result = false;
    const std::string start = stream.Peek(16);
    if (!start.empty() && !handledMethod(start)) {
        drainRequest(stream);
        const char answer[] = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        result = stream.write(answer, sizeof answer - 1) > 0;
    } else if (!start.empty()) {
        bool connectionClosed = false;
        result = process_request(stream, true, connectionClosed, nullptr);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return result;
}
