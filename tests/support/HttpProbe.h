#pragma once

#include <QByteArray>
#include <QMap>

// A blocking HTTP/1.1 client for tests: sends one raw request to 127.0.0.1 and reads the
// answer. Safe to use from many threads at once.
struct HttpAnswer
{
    bool ok = false; // a complete status line arrived
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray raw;
};

class HttpProbe
{
public:
    static HttpAnswer Send(int port, const QByteArray& request, int timeoutMs = 20000);
    // The request in pieces with a pause before each piece after the first, as a slow or
    // fragmenting client sends it.
    static HttpAnswer SendInPieces(int port, const QList<QByteArray>& pieces, int pauseMs,
                                   int timeoutMs = 20000);
    // Reads an answer from a connected socket until the server closes it, the body its
    // Content-Length announces is complete, or the time-out passes; then closes the socket.
    static HttpAnswer Receive(int fd, int timeoutMs);
    // Reads one answer (head and the body its Content-Length announces) and leaves the
    // connection open for the next request.
    static HttpAnswer ReceiveOne(int fd, int timeoutMs);
    // Sends all bytes on a connected socket; false when the connection broke.
    static bool SendAll(int fd, const QByteArray& bytes);
    // A blocking loopback connection, or -1.
    static int Connect(int port);
    // A form-encoded POST (or any method) with Connection: close.
    static QByteArray Request(const QByteArray& method, const QByteArray& target,
                              const QByteArray& body = QByteArray(),
                              const QByteArray& contentType = "application/x-www-form-urlencoded");
    static bool WaitForListener(int port, int timeoutMs);
    // A port nobody listens on right now.
    static int FreePort();
};
