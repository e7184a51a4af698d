#include "tests/support/HttpProbe.h"

#include "tests/support/LoopbackSocket.h"

#include <QElapsedTimer>
#include <QList>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<quint16>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int HttpProbe::Connect(int port)
{
    return connectTo(port);
}

HttpAnswer HttpProbe::Send(int port, const QByteArray& request, int timeoutMs)
{
    return SendInPieces(port, {request}, 0, timeoutMs);
}

HttpAnswer HttpProbe::SendInPieces(int port, const QList<QByteArray>& pieces, int pauseMs,
                                   int timeoutMs)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return HttpAnswer();
    bool first = true;
    for (const QByteArray& piece : pieces) {
        if (!first)
            QThread::msleep(static_cast<unsigned long>(pauseMs));
        first = false;
        qsizetype sent = 0;
        while (sent < piece.size()) {
            const ssize_t n = ::send(fd, piece.constData() + sent,
                                     static_cast<size_t>(piece.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    }
    return Receive(fd, timeoutMs);
}

namespace {

// Parses what arrived; complete tells whether the announced body is all there.
HttpAnswer parse(const QByteArray& raw, bool* complete)
{
    HttpAnswer answer;
    answer.raw = raw;
    *complete = false;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return answer;
    const QList<QByteArray> lines = raw.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine.first().startsWith("HTTP/"))
        return answer;
    answer.status = statusLine.at(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            answer.headers.insert(line.left(colon).trimmed().toLower(),
                                  line.mid(colon + 1).trimmed());
    }
    answer.body = raw.mid(headEnd + 4);
    answer.ok = true;
    bool numeric = false;
    const qsizetype length = answer.headers.value("content-length").toLongLong(&numeric);
    if (numeric && answer.body.size() >= length) {
        answer.body.truncate(length);
        answer.raw.truncate(headEnd + 4 + length);
        *complete = true;
    }
    return answer;
}

HttpAnswer receive(int fd, int timeoutMs, bool untilComplete)
{
    QByteArray raw;
    QElapsedTimer timer;
    timer.start();
    char buffer[8192];
    bool complete = false;
    for (;;) {
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        if (left <= 0)
            break;
        pollfd poller{fd, POLLIN, 0};
        if (::poll(&poller, 1, left) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        raw.append(buffer, n);
        parse(raw, &complete);
        if (complete && untilComplete)
            break;
    }
    return parse(raw, &complete);
}

} // namespace

HttpAnswer HttpProbe::Receive(int fd, int timeoutMs)
{
    // A HEAD answer announces a body it does not carry: only the close ends it.
    const HttpAnswer answer = receive(fd, timeoutMs, true);
    ::close(fd);
    return answer;
}

HttpAnswer HttpProbe::ReceiveOne(int fd, int timeoutMs)
{
    return receive(fd, timeoutMs, true);
}

bool HttpProbe::SendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent,
                                 static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QByteArray HttpProbe::Request(const QByteArray& method, const QByteArray& target,
                              const QByteArray& body, const QByteArray& contentType)
{
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (method == "POST" || !body.isEmpty()) {
        if (!contentType.isEmpty())
            request += "Content-Type: " + contentType + "\r\n";
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    request += "Connection: close\r\n\r\n" + body;
    return request;
}

bool HttpProbe::WaitForListener(int port, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const int fd = connectTo(port);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

int HttpProbe::FreePort()
{
    // Released at once: free now, though another program could take it later.
    return LoopbackSocket(LoopbackSocket::Refusing).port();
}
