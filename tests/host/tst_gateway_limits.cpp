// The gateway against hostile clients: body limits and compressed bodies, head limits and
// ambiguous framing, paths with line breaks, fragmented and slow requests, the connection
// limit, allowed origins and plug-in answers nested too deep; keep-alive, a plug-in call that
// waits while others are served, and a start page that changes on disk.
#include "common/TUApp.h"
#include "common/TUSystem.h"
#include "host/TQvrExtension.h"
#include "host/gateway/LenientJson.h"
#include "host/gateway/THttpGateway.h"
#include "host/gateway/TMyThread.h"
#include "tests/support/ErrorLogRecords.h"
#include "tests/support/GatewayForms.h"
#include "tests/support/HttpProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <atomic>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QByteArray NotFoundPage =
    " <html> <head> <title> Error </title> </head> <body> <h1> Not Found </h1> </body> </html> ";
const QByteArray StartPage = "<p>start</p>\r\n";

using GatewayForms::echoOf;
using GatewayForms::form;

// gzip of `size` bytes of one repeated letter, made in pieces so the test itself stays small.
QByteArray gzipOfRepeated(qint64 size)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray piece(1 << 20, 'a');
    QByteArray out;
    char buffer[1 << 16];
    for (qint64 left = size; left >= 0; left -= piece.size()) {
        const bool last = left <= piece.size();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
        z.avail_in = static_cast<uInt>(last ? left : piece.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&z);
    return out;
}

QByteArray withEncoding(const QByteArray& target, const QByteArray& body, const QByteArray& coding)
{
    return "POST " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Encoding: " +
           coding + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray chunked(const QByteArray& target, qint64 size)
{
    QByteArray request = "POST " + target +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                         "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n"
                         "Connection: close\r\n\r\n";
    const QByteArray piece(1 << 20, 'x');
    for (qint64 left = size; left > 0; left -= piece.size()) {
        const QByteArray chunk =
            piece.left(static_cast<qsizetype>(qMin<qint64>(left, piece.size())));
        request += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return request + "0\r\n\r\n";
}

qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Waits until the peer closes fd (true) or the time-out passes (false); the fd stays open.
bool closedByPeer(int fd, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    char buffer[256];
    while (timer.elapsed() < timeoutMs) {
        pollfd poller{fd, POLLIN, 0};
        if (::poll(&poller, 1, 50) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
        }
    }
    return false;
}

void sendAll(int fd, const QByteArray& bytes)
{
    ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
}

} // namespace

class TestGatewayLimits : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TMyThread> m_carrier;
    std::unique_ptr<THttpGateway> m_gateway;
    int m_port = 0;

    static GatewayLimits limits()
    {
        GatewayLimits limits;
        limits.headDeadline = 1500ms;
        limits.bodyDeadline = 2000ms;
        // The smallest pool: a request that held a thread would halve it.
        limits.threads = 2;
        return limits;
    }

    // Sends on another thread while this one runs the plug-in calls queued to it.
    HttpAnswer send(std::function<HttpAnswer()> request)
    {
        auto reply = std::async(std::launch::async, std::move(request));
        QElapsedTimer timer;
        timer.start();
        while (reply.wait_for(0s) != std::future_status::ready && timer.elapsed() < 60000)
            QTest::qWait(5);
        return reply.get();
    }
    // Runs work on another thread while this one runs the plug-in calls queued to it.
    template <class Work> auto beside(Work work)
    {
        auto result = std::async(std::launch::async, std::move(work));
        QElapsedTimer timer;
        timer.start();
        while (result.wait_for(0s) != std::future_status::ready && timer.elapsed() < 60000)
            QTest::qWait(5);
        return result.get();
    }
    HttpAnswer send(const QByteArray& request)
    {
        const int port = m_port;
        return send([port, request] { return HttpProbe::Send(port, request, 30000); });
    }

    static void verifyOurHeaders(const HttpAnswer& answer)
    {
        for (const QByteArray name : {"access-control-allow-origin", "access-control-allow-headers",
                                      "access-control-allow-method"})
            QCOMPARE(answer.headers.value(name), QByteArray("*"));
        QCOMPARE(answer.headers.value("connection"), QByteArray("close"));
    }

    void writeStartPage(const QByteArray& content)
    {
        QFile page(m_dir.filePath(QStringLiteral("index.html")));
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write(content);
    }

    // A GET without "Connection: close".
    static QByteArray keptAlive(const QByteArray& target)
    {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

    // A GET with `lines` header lines of its own whose head counts exactly `size` as the gateway
    // counts it: the request line with 13 for the separators and version, each header line
    // with ": ", CR LF and the record the server keeps of it.
    static QByteArray headOf(int size, int lines)
    {
        const int perLine = 4 + GatewayLimits::HeaderRecordSize;
        const int left = size - (3 + 11 + 13) - (4 + 9 + perLine) - (10 + 5 + perLine);
        QByteArray fields;
        for (int i = 0; i < lines; ++i) {
            const QByteArray name = "X-Field-" + QByteArray::number(i);
            const int budget = i + 1 < lines ? left / lines : left - (lines - 1) * (left / lines);
            fields += name + ": " + QByteArray(budget - name.size() - perLine, 'v') + "\r\n";
        }
        return "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields +
               "Connection: close\r\n\r\n";
    }

    static QByteArray withHeaders(int count, int valueSize)
    {
        QByteArray request = HttpProbe::Request("GET", "/index.html");
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines +=
                "X-Field-" + QByteArray::number(i) + ": " + QByteArray(valueSize, 'v') + "\r\n";
        return request.replace("Host: 127.0.0.1\r\n", "Host: 127.0.0.1\r\n" + lines);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::copy(QStringLiteral(FERROVANE_TEST_PLUGIN_DIR "/Slatejet.so"),
                            m_dir.filePath(QStringLiteral("Slatejet.so"))));
        QFile page(m_dir.filePath(QStringLiteral("index.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<p>start</p>");
        page.close();
        TUSystem::OverrideAppPathForTesting(m_dir.path());
        m_carrier = std::make_unique<TMyThread>(&TQvrExtension::DoPlugin);
        m_gateway = std::make_unique<THttpGateway>(*m_carrier, limits());
        m_port = HttpProbe::FreePort();
        QString error;
        QVERIFY2(m_gateway->Start(m_port, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_gateway.reset();
        m_carrier.reset();
        TUSystem::OverrideAppPathForTesting(QString());
    }

    // First, while the process's peak memory still tells.
    void compressedBombIsRefusedWithinTheLimit()
    {
        const QByteArray bomb = gzipOfRepeated(qint64(256) << 20);
        QVERIFY(bomb.size() < 2 << 20);
        const qint64 before = peakResidentKb();
        const HttpAnswer answer = send(withEncoding("/print", bomb, "gzip"));
        QCOMPARE(answer.status, 413);
        verifyOurHeaders(answer);
        QVERIFY(QString::fromUtf8(answer.body).contains(QStringLiteral("16 MB")));
        const qint64 grown = peakResidentKb() - before;
        QVERIFY2(grown < 48 * 1024, qPrintable(QStringLiteral("peak grew by %1 KB").arg(grown)));
    }

    void bodies_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // null: only the status and headers count

        // About 20 KB once percent-encoded: rows of Chinese label data.
        QByteArray rows = "{\"rows\":[";
        for (int i = 0; i < 60; ++i)
            rows += QStringLiteral(
                        "%1{\"名称\":\"中文标签数据第%2行\",\"规格\":\"五百毫升装\",\"产地\":"
                        "\"浙江省杭州市\",\"条码\":\"6901234567892\"}")
                        .arg(i ? QStringLiteral(",") : QString())
                        .arg(i)
                        .toUtf8();
        rows += "]}";
        const QByteArray large = form(rows);
        QVERIFY(large.size() > 20000);
        const QByteArray limitPlusOne =
            "POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nContent-Length: 16777217\r\n\r\n";

        QTest::newRow("20 KB form body reaches the plug-in whole")
            << HttpProbe::Request("POST", "/print", large) << 200 << echoOf(rows);
        QTest::newRow("the same with the type in capitals")
            << HttpProbe::Request("POST", "/print", large, "APPLICATION/X-WWW-FORM-URLENCODED")
            << 200 << echoOf(rows);
        QTest::newRow("declared length beyond 16 MB") << limitPlusOne << 413 << QByteArray();
        QTest::newRow("chunked body beyond 16 MB")
            << chunked("/print", (qint64(16) << 20) + 1) << 413 << QByteArray();
        {
            z_stream z{};
            deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
            QByteArray in = large;
            QByteArray out(large.size() + 1024, '\0');
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(in.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, Z_FINISH);
            out.resize(static_cast<qsizetype>(z.total_out));
            deflateEnd(&z);
            QTest::newRow("gzip form body reaches the plug-in inflated")
                << withEncoding("/print", out, "gzip") << 200 << echoOf(rows);
            QTest::newRow("cut-off gzip body")
                << withEncoding("/print", out.left(out.size() / 2), "gzip") << 400 << QByteArray();
        }
        QTest::newRow("unknown coding")
            << withEncoding("/print", "data={}", "br") << 415 << QByteArray();
    }

    void bodies()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const HttpAnswer answer = send(request);
        QVERIFY2(answer.ok, answer.raw.left(200).constData());
        QCOMPARE(answer.status, status);
        verifyOurHeaders(answer);
        if (!body.isNull())
            QCOMPARE(answer.body, body);
        else
            QVERIFY(!answer.body.isEmpty());
    }

    void lineBreaksInPaths_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("start page with CR LF behind")
            << HttpProbe::Request("GET", "/index.html%0D%0A") << 200 << StartPage;
        QTest::newRow("start page below a line break")
            << HttpProbe::Request("GET", "/a%0A/index.html") << 200 << StartPage;
        QTest::newRow("plug-in route with LF")
            << HttpProbe::Request("POST", "/print%0A", "data={}") << 404 << NotFoundPage;
        QTest::newRow("plug-in route with CR")
            << HttpProbe::Request("POST", "/print%0D", "data={}") << 404 << NotFoundPage;
        QTest::newRow("NUL is not the end of the path")
            << HttpProbe::Request("POST", "/print%00x", "data={}") << 404 << NotFoundPage;
    }

    void lineBreaksInPaths()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const HttpAnswer answer = send(request);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.body, body);
        verifyOurHeaders(answer);
    }

    void requestLineInPiecesIsReadWhole()
    {
        const int port = m_port;
        const HttpAnswer answer = send([port] {
            return HttpProbe::SendInPieces(port,
                                           {"GE", "T /index.html HTTP/1.1\r\nHo",
                                            "st: 127.0.0.1\r\nConnection: close\r\n\r\n"},
                                           200);
        });
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, StartPage);
        verifyOurHeaders(answer);
    }

    void slowRequestsAreEndedAtTheirDeadline_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("trickle"); // one byte of it every 300 ms
        QTest::addColumn<int>("deadlineMs");
        QTest::newRow("head") << QByteArray("GET /index.html HTTP/1.1\r\n")
                              << QByteArray("X-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa") << 1500;
        QTest::newRow("body") << QByteArray("POST /print HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                            "application/x-www-form-urlencoded\r\n"
                                            "Content-Length: 100\r\n\r\n")
                              << QByteArray("data=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa") << 2000;
    }

    void slowRequestsAreEndedAtTheirDeadline()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, trickle);
        QFETCH(int, deadlineMs);
        const int fd = HttpProbe::Connect(m_port);
        QVERIFY(fd >= 0);
        QElapsedTimer timer;
        timer.start();
        sendAll(fd, start);
        bool closed = false;
        // The trickle keeps the connection busy, so only a deadline can end it.
        for (qsizetype i = 0; i < trickle.size() && !closed; ++i) {
            sendAll(fd, trickle.mid(i, 1));
            closed = closedByPeer(fd, 300);
        }
        const qint64 elapsed = timer.elapsed();
        ::close(fd);
        QVERIFY2(closed, "still open after the trickle");
        QVERIFY2(elapsed >= deadlineMs - 100 && elapsed < deadlineMs + 1500,
                 qPrintable(QString::number(elapsed)));
        QCOMPARE(send(HttpProbe::Request("GET", "/index.html")).status, 200);
    }

    void connectionsBeyondTheLimitGet503()
    {
        constexpr int Served = 256;
        constexpr int Total = 300;
        // The default deadlines: a loaded machine may take seconds to open 300 connections.
        GatewayLimits generous;
        generous.threads = 2;
        // Stopping this gateway cancels the shared carrier; the suite's gateway needs it back.
        struct ResumeAfter
        {
            TMyThread& carrier;
            ~ResumeAfter() { carrier.Resume(); }
        } resume{*m_carrier};
        THttpGateway gateway(*m_carrier, generous);
        const int port = HttpProbe::FreePort();
        QString error;
        QVERIFY2(gateway.Start(port, &error), qPrintable(error));
        const auto get = [this, port] {
            return send(
                [port] { return HttpProbe::Send(port, HttpProbe::Request("GET", "/index.html")); });
        };
        std::vector<int> slow;
        for (int i = 0; i < Served; ++i) {
            const int fd = HttpProbe::Connect(port);
            QVERIFY(fd >= 0);
            sendAll(fd, "GET /index.html HTTP/1.1\r\n");
            slow.push_back(fd);
        }
        QElapsedTimer timer;
        timer.start();
        while (gateway.OpenConnections() < Served && timer.elapsed() < 5000)
            QTest::qWait(5);
        QCOMPARE(gateway.OpenConnections(), Served);
        for (int i = Served; i < Total; ++i) {
            const HttpAnswer answer = get();
            QCOMPARE(answer.status, 503);
            verifyOurHeaders(answer);
            QVERIFY(QString::fromUtf8(answer.body).contains(QStringLiteral("256")));
        }
        for (const int fd : slow)
            sendAll(fd, "Host: 127.0.0.1\r\n\r\n");
        int served = 0;
        for (const int fd : slow) {
            const HttpAnswer answer = HttpProbe::Receive(fd, 10000);
            served += answer.status == 200 && answer.body == StartPage ? 1 : 0;
        }
        QCOMPARE(served, Served);
        timer.restart();
        while (gateway.OpenConnections() > 0 && timer.elapsed() < 5000)
            QTest::qWait(5);
        QCOMPARE(get().status, 200);
    }

    // Our own head limits answer with our headers. A head at the limit fits the server
    // library's memory for the connection even in 100 lines, so everything over the limit up to
    // what that memory holds gets our answer; a head beyond it gets the library's 431 or 414.
    // Every refusal closes the connection, and the gateway keeps serving.
    void headLimits_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ours");
        const GatewayLimits limits;
        const int head = limits.maxHead;
        const QByteArray target = "/index.html?";
        // The request line "GET <target> HTTP/1.1": the target alone is limited to 8 KB.
        QTest::newRow("target of 8 KB")
            << HttpProbe::Request("GET", target + QByteArray(8192 - target.size(), 'q')) << 200
            << true;
        QTest::newRow("target over 8 KB")
            << HttpProbe::Request("GET", target + QByteArray(8193 - target.size(), 'q')) << 414
            << true;
        QTest::newRow("target of 20 KB")
            << HttpProbe::Request("GET", target + QByteArray(20 * 1024, 'q')) << 414 << true;
        QTest::newRow("target of 1 MB")
            << HttpProbe::Request("GET", target + QByteArray(1 << 20, 'q')) << 414 << false;
        QTest::newRow("head at the limit in 3 lines") << headOf(head, 1) << 200 << true;
        QTest::newRow("head one byte over in 3 lines") << headOf(head + 1, 1) << 431 << true;
        QTest::newRow("head at the limit in 100 lines") << headOf(head, 98) << 200 << true;
        QTest::newRow("head one byte over in 100 lines") << headOf(head + 1, 98) << 431 << true;
        QTest::newRow("head of 33 KB") << withHeaders(1, 33 * 1024) << 431 << false;
        QTest::newRow("head of 100 KB") << withHeaders(1, 100 * 1024) << 431 << false;
        QTest::newRow("head of 1 MB") << withHeaders(1, 1 << 20) << 431 << false;
        QTest::newRow("100 header lines") << withHeaders(98, 10) << 200 << true;
        QTest::newRow("101 header lines") << withHeaders(99, 10) << 431 << true;
        QTest::newRow("300 header lines") << withHeaders(300, 1) << 431 << true;
        QTest::newRow("10000 header lines") << withHeaders(10000, 1) << 431 << false;
    }

    void headLimits()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(bool, ours);
        const HttpAnswer answer = send(request);
        QVERIFY2(answer.ok, answer.raw.left(200).constData());
        QCOMPARE(answer.status, status);
        if (ours)
            verifyOurHeaders(answer);
        if (status == 200)
            QCOMPARE(answer.body, StartPage);
        else
            QCOMPARE(answer.headers.value("connection"), QByteArray("close"));
        QCOMPARE(send(HttpProbe::Request("GET", "/index.html")).body, StartPage);
    }

    // Framing that two parties could read differently is refused, never guessed at.
    void ambiguousFraming_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray post = "POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                "application/x-www-form-urlencoded\r\nConnection: close\r\n";
        QTest::newRow("two different Content-Lengths")
            << post + "Content-Length: 6\r\nContent-Length: 11\r\n\r\ndata=1GET /x" << 400;
        QTest::newRow("the same Content-Length twice")
            << post + "Content-Length: 6\r\nContent-Length: 6\r\n\r\ndata=1" << 200;
        QTest::newRow("Content-Length with chunked")
            << post +
                   "Content-Length: 6\r\nTransfer-Encoding: chunked\r\n\r\n6\r\ndata=1\r\n0\r\n\r\n"
            << 400;
        QTest::newRow("chunked alone")
            << post + "Transfer-Encoding: chunked\r\n\r\n6\r\ndata=1\r\n0\r\n\r\n"
            << 200;
        QTest::newRow("bare CR in the request line")
            << QByteArray("GET /index.html\rX: y HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: "
                          "close\r\n\r\n")
            << 400;
        QTest::newRow("bare CR ending a header line")
            << QByteArray("GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\rContent-Length: "
                          "5\r\nConnection: close\r\n\r\n")
            << 400;
        QTest::newRow("bare CR inside a value")
            << QByteArray("GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: a\rb\r\nConnection: "
                          "close\r\n\r\n")
            << 400;
    }

    void ambiguousFraming()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const HttpAnswer answer = send(request);
        QVERIFY2(answer.ok, answer.raw.left(200).constData());
        QCOMPARE(answer.status, status);
        verifyOurHeaders(answer);
        if (status == 200)
            QCOMPARE(answer.body, echoOf("1"));
        else
            QVERIFY(QString::fromUtf8(answer.body).contains(QStringLiteral("歧义")));
        QCOMPARE(send(HttpProbe::Request("GET", "/index.html")).body, StartPage);
    }

    // One connection carries request after request, a plug-in call among them; a refusal of
    // the head closes it.
    void keepAlive()
    {
        const int port = m_port;
        QByteArray post = HttpProbe::Request("POST", "/print", "data=7");
        post.replace("Connection: close\r\n", "");
        const QList<QByteArray> requests = {
            keptAlive("/index.html"), post, keptAlive("/x"), keptAlive("/index.html"),
            withHeaders(200, 1).replace("Connection: close\r\n", "")};
        const QList<HttpAnswer> answers = beside([port, requests] {
            QList<HttpAnswer> answers;
            const int fd = HttpProbe::Connect(port);
            for (const QByteArray& request : requests) {
                if (!HttpProbe::SendAll(fd, request))
                    break;
                answers.append(HttpProbe::ReceiveOne(fd, 20000));
            }
            // The refusal closed the connection: nothing more arrives.
            HttpProbe::SendAll(fd, keptAlive("/index.html"));
            answers.append(HttpProbe::Receive(fd, 5000));
            return answers;
        });
        QCOMPARE(answers.size(), 6);
        QCOMPARE(answers[0].body, StartPage);
        QCOMPARE(answers[1].body, echoOf("7"));
        QCOMPARE(answers[2].body, THttpGateway::IllegalParams.toUtf8());
        QCOMPARE(answers[3].body, StartPage);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(answers[i].status, 200);
            QVERIFY(!answers[i].headers.contains("connection"));
        }
        QCOMPARE(answers[4].status, 431);
        verifyOurHeaders(answers[4]);
        QVERIFY(answers[5].raw.isEmpty());
    }

    // A kept-alive connection without a next request is closed at the head's deadline.
    void idleKeptAliveConnectionIsClosed()
    {
        const int fd = HttpProbe::Connect(m_port);
        QVERIFY(fd >= 0);
        QVERIFY(HttpProbe::SendAll(fd, keptAlive("/index.html")));
        QCOMPARE(HttpProbe::ReceiveOne(fd, 20000).body, StartPage);
        QElapsedTimer timer;
        timer.start();
        const bool closed = closedByPeer(fd, 10000);
        const qint64 elapsed = timer.elapsed();
        ::close(fd);
        QVERIFY2(closed, "still open");
        QVERIFY2(elapsed >= 1400, qPrintable(QString::number(elapsed)));
    }

    // A plug-in call that takes 5 s holds neither the server's one thread nor anyone else.
    void waitingPluginCallBlocksNoOne()
    {
        const int port = m_port;
        // When each side finished, taken on its own thread: the test's thread may be busy.
        std::atomic<qint64> callDoneAt{0}, othersDoneAt{0};
        QElapsedTimer clock;
        clock.start();
        auto call = std::async(std::launch::async, [port, &callDoneAt, &clock] {
            HttpAnswer answer = HttpProbe::Send(
                port, HttpProbe::Request("POST", "/print", form("{\"wait\":5000}")), 60000);
            callDoneAt = clock.nsecsElapsed();
            return answer;
        });
        QElapsedTimer timer;
        timer.start();
        while (!m_carrier->IsBusy() && timer.elapsed() < 20000)
            QTest::qWait(5);
        QVERIFY(m_carrier->IsBusy());
        auto others = std::async(std::launch::async, [port, &othersDoneAt, &clock] {
            std::vector<std::future<int>> clients;
            for (int client = 0; client < 4; ++client)
                clients.push_back(std::async(std::launch::async, [port] {
                    int served = 0;
                    for (int i = 0; i < 25; ++i) {
                        const HttpAnswer answer =
                            HttpProbe::Send(port, HttpProbe::Request("GET", "/index.html"));
                        served += answer.status == 200 && answer.body == StartPage ? 1 : 0;
                    }
                    return served;
                }));
            int served = 0;
            for (auto& client : clients)
                served += client.get();
            othersDoneAt = clock.nsecsElapsed();
            return served;
        });
        while (others.wait_for(0s) != std::future_status::ready && timer.elapsed() < 60000)
            QTest::qWait(5);
        QVERIFY(others.wait_for(0s) == std::future_status::ready);
        QCOMPARE(others.get(), 100);
        while (call.wait_for(0s) != std::future_status::ready && timer.elapsed() < 60000)
            QTest::qWait(5);
        const HttpAnswer answer = call.get();
        QVERIFY2(othersDoneAt < callDoneAt,
                 "the 100 requests were served only after the plug-in call");
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body.contains("\"echo\":\"{\\\"wait\\\":5000}\""));
    }

    // The start page is kept in memory and read again once it changes, however it changes.
    void startPageFollowsItsFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("index.html"));
        const auto get = [this] { return send(HttpProbe::Request("GET", "/index.html")); };
        QCOMPARE(get().body, StartPage);
        writeStartPage("<p>changed</p>");
        HttpAnswer answer = get();
        QCOMPARE(answer.body, QByteArray("<p>changed</p>\r\n"));
        QCOMPARE(answer.headers.value("content-type"), QByteArray("text/html;charset=UTF-8"));
        verifyOurHeaders(answer);
        {
            // Replaced whole by a file of the same size, as an installer does.
            QFile next(path + QStringLiteral(".new"));
            QVERIFY(next.open(QIODevice::WriteOnly));
            next.write("<p>replace</p>");
            next.close();
            QVERIFY(::rename(QFile::encodeName(next.fileName()).constData(),
                             QFile::encodeName(path).constData()) == 0);
        }
        QCOMPARE(get().body, QByteArray("<p>replace</p>\r\n"));
        QVERIFY(QFile::remove(path));
        answer = get();
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray());
        writeStartPage("<p>start</p>");
        QCOMPARE(get().body, StartPage);
    }

    // A connection kept open may get the page as it was a moment ago, never for longer.
    void keptAliveConnectionSeesAChangedStartPage()
    {
        const int port = m_port;
        const int fd = HttpProbe::Connect(port);
        QVERIFY(fd >= 0);
        QVERIFY(HttpProbe::SendAll(fd, keptAlive("/index.html")));
        QCOMPARE(HttpProbe::ReceiveOne(fd, 20000).body, StartPage);
        writeStartPage("<p>later</p>");
        QTest::qWait(300);
        QVERIFY(HttpProbe::SendAll(fd, keptAlive("/index.html")));
        const HttpAnswer answer = HttpProbe::ReceiveOne(fd, 20000);
        ::close(fd);
        writeStartPage("<p>start</p>");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray("<p>later</p>\r\n"));
    }

    void allowedOrigins_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QByteArray>("origin"); // null: no Origin header
        QTest::addColumn<int>("status");
        const QString list = QStringLiteral("http://127.0.0.1:8090, HTTP://LOCALHOST:8090/;"
                                            " http://127.0.0.1:19091");
        QTest::newRow("no list: any origin") << QString() << QByteArray("http://evil.test") << 200;
        QTest::newRow("listed") << list << QByteArray("http://127.0.0.1:8090") << 200;
        QTest::newRow("listed, other case and slash")
            << list << QByteArray("http://localhost:8090") << 200;
        QTest::newRow("the start page's own origin")
            << list << QByteArray("http://127.0.0.1:19091") << 200;
        QTest::newRow("unlisted") << list << QByteArray("http://evil.test") << 403;
        QTest::newRow("unlisted port") << list << QByteArray("http://127.0.0.1:8091") << 403;
        QTest::newRow("opaque origin") << list << QByteArray("null") << 403;
        QTest::newRow("no Origin header") << list << QByteArray() << 200;
    }

    void allowedOrigins()
    {
        QFETCH(QString, setting);
        QFETCH(QByteArray, origin);
        QFETCH(int, status);
        m_gateway->SetAllowedOrigins(setting);
        QByteArray request = HttpProbe::Request("POST", "/print", "data=1");
        if (!origin.isNull())
            request.replace("Host: 127.0.0.1\r\n", "Host: 127.0.0.1\r\nOrigin: " + origin + "\r\n");
        const QString log = m_dir.filePath(TUApp::ErrorLogFileName);
        const qsizetype records = ErrorLogRecords::read(log).size();
        for (int round = 0; round < 2; ++round) {
            const HttpAnswer answer = send(request);
            QCOMPARE(answer.status, status);
            verifyOurHeaders(answer);
            QCOMPARE(answer.body,
                     status == 200 ? echoOf("1") : THttpGateway::OriginRefused.toUtf8());
        }
        // Logged once per origin, however often it calls.
        const ErrorLogRecords::List now = ErrorLogRecords::read(log);
        QCOMPARE(now.size() - records, status == 403 ? 1 : 0);
        if (status == 403)
            QVERIFY(now.last().second.contains(QString::fromUtf8(origin)));
        m_gateway->SetAllowedOrigins(QString());
    }

    void pluginAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body"); // for 500: a part of the message
        QTest::newRow("names without quotes, single quotes")
            << QByteArray("{status:200, 'msg':'已打印 \"3\" 张', list:['a\\'b', 1.5e3]}") << 200
            << QStringLiteral(
                   "{\"status\":200,\"msg\":\"已打印 \\\"3\\\" 张\",\"list\":[\"a'b\",1500.0]}");
        QTest::newRow("comments") << QByteArray("/* a */ [1, // b\n 2]") << 200
                                  << QStringLiteral("[1,2]");
        QTest::newRow("512 deep") << QByteArray(512, '[') + QByteArray(512, ']') << 200
                                  << QString::fromLatin1(QByteArray(512, '[') +
                                                         QByteArray(512, ']'));
        QTest::newRow("513 deep") << QByteArray(513, '[') + QByteArray(513, ']') << 500
                                  << QStringLiteral("嵌套超过512层");
        QTest::newRow("100000 deep, unclosed")
            << QByteArray(100000, '[') << 500 << QStringLiteral("嵌套超过512层");
        QTest::newRow("deep objects")
            << QByteArray(2000, '{').replace("{", "{a:") << 500 << QStringLiteral("嵌套超过512层");
        QTest::newRow("text behind the value")
            << QByteArray("{} x") << 500 << QStringLiteral("JSON");
        QTest::newRow("bad escape in single quotes")
            << QByteArray("'\\q'") << 500 << QStringLiteral("JSON");
    }

    void pluginAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, body);
        nlohmann::json request;
        request["answer"] = answer.toStdString();
        const HttpAnswer reply = send(
            HttpProbe::Request("POST", "/print", form(QByteArray::fromStdString(request.dump()))));
        QCOMPARE(reply.status, status);
        if (status == 200)
            QCOMPARE(QString::fromUtf8(reply.body), body);
        else
            QVERIFY2(QString::fromUtf8(reply.body).contains(body),
                     reply.body.left(300).constData());
        // The gateway keeps serving.
        QCOMPARE(send(HttpProbe::Request("POST", "/print", "data=2")).body, echoOf("2"));
    }
};

QTEST_MAIN(TestGatewayLimits)
#include "tst_gateway_limits.moc"
