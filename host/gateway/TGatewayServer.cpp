#include "host/gateway/TGatewayServer.h"

#include "host/gateway/ConnectionWatch.h"
#include "host/gateway/RequestBody.h"

#include <QList>

#include <algorithm>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <thread>

const QByteArray TGatewayServer::FailureContentType = "text/html; charset=utf-8";

namespace {

constexpr std::chrono::milliseconds StopGrace{3000};
// Each connection's memory in the server library, which holds the whole head in it. Pools up
// to 32 KB the library keeps on the heap; larger ones it maps and unmaps for every connection,
// which cut the throughput with one request per connection to a third in our runs. The default
// head limit leaves room for the answer's header lines, so a head over our limits that still
// fits gets our answer; a larger one gets the library's 431 or 414 and the connection closes.
constexpr size_t ConnectionMemory = 32 * 1024;
constexpr size_t AnswerRoom = 1024;
// Replies this large are worth keeping ready as a response; small ones are built anew.
constexpr qsizetype ReusedAnswerSize = 1024;

using Entry = ConnectionWatch::Entry;

bool handledMethod(const QByteArray& method)
{
    return method == "GET" || method == "HEAD" || method == "POST";
}

QByteArray headerValue(MHD_Connection* connection, const char* name)
{
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? QByteArray(value) : QByteArray();
}

TGatewayServer::Reply failure(int status, const QString& message)
{
    return {status, TGatewayServer::FailureContentType, message.toUtf8()};
}

void releaseBody(void* body)
{
    delete static_cast<QByteArray*>(body);
}

// A response over the reply's own bytes, kept until the library is done with it.
MHD_Response* responseOf(const TGatewayServer::Reply& reply, bool ourHeaders, bool close)
{
    auto* body = new QByteArray(reply.body);
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        static_cast<size_t>(body->size()), const_cast<char*>(body->constData()), &releaseBody,
        body);
    if (!response) {
        delete body;
        return nullptr;
    }
    if (ourHeaders) {
        MHD_add_response_header(response, "Access-Control-Allow-Origin", "*");
        MHD_add_response_header(response, "Access-Control-Allow-Headers", "*");
        // Singular, as pages of the business application have always seen it.
        MHD_add_response_header(response, "Access-Control-Allow-Method", "*");
    }
    if (!reply.contentType.isEmpty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                                reply.contentType.constData());
    // Otherwise the connection stays open for the client's next request, unless the client
    // asked to close it (the library answers "close" then).
    if (close)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    return response;
}

MHD_Result queue(MHD_Connection* connection, const TGatewayServer::Reply& reply, bool ourHeaders,
                 bool close)
{
    MHD_Response* response = responseOf(reply, ourHeaders, close);
    if (!response)
        return MHD_NO;
    const MHD_Result result =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return result;
}

int listenOn(int port, QString* error)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // No SO_REUSEPORT: a second dock on the same port must fail, not share it.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the head holds beyond the request line, as the library parsed it.
struct HeadCensus
{
    qint64 size = 0;
    int count = 0;
    QList<QByteArray> contentLengths;
    bool transferEncoding = false;
    bool controlCharacter = false; // a CR (or other control) left inside a name or value
};

bool hasControl(const char* text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return true;
    }
    return false;
}

MHD_Result countHeader(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value,
                       size_t valueSize)
{
    auto* census = static_cast<HeadCensus*>(cls);
    ++census->count;
    census->size += static_cast<qint64>(keySize + valueSize) + 4 + // ": " and CR LF
                    GatewayLimits::HeaderRecordSize;
    const QByteArray name = QByteArray::fromRawData(key, static_cast<qsizetype>(keySize));
    if (name.compare(MHD_HTTP_HEADER_CONTENT_LENGTH, Qt::CaseInsensitive) == 0)
        census->contentLengths.append(
            QByteArray(value ? value : "", static_cast<qsizetype>(valueSize)).trimmed());
    else if (name.compare(MHD_HTTP_HEADER_TRANSFER_ENCODING, Qt::CaseInsensitive) == 0)
        census->transferEncoding = true;
    if (hasControl(key, keySize) || (value && hasControl(value, valueSize)))
        census->controlCharacter = true;
    return MHD_YES;
}

} // namespace

// One request on its way through the server.
struct TGatewayServer::Exchange
{
    Request request;
    std::unique_ptr<RequestBody> body;
    size_t targetSize = 0; // the request target as it came, query included
    bool targetControl = false;
    bool headSeen = false;
    bool handled = true; // HEAD, GET or POST
    bool answered = false;
    bool waiting = false;            // handed to a worker; the connection rests meanwhile
    std::atomic<bool> ready = false; // the worker's reply is there
    Reply reply;
};

// The server library's callbacks, with the server as their context.
struct ServerCallbacks
{
    static void connection(void* cls, MHD_Connection* connection, void** socketContext,
                           MHD_ConnectionNotificationCode code)
    {
        auto* server = static_cast<TGatewayServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            *socketContext =
                server->m_watch->Open(info ? info->connect_fd : -1, server->m_limits.headDeadline);
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED && *socketContext) {
            server->m_watch->Close(static_cast<Entry*>(*socketContext));
            *socketContext = nullptr;
        }
    }

    static void completed(void* cls, MHD_Connection* connection, void** requestContext,
                          MHD_RequestTerminationCode code)
    {
        delete static_cast<TGatewayServer::Exchange*>(*requestContext);
        *requestContext = nullptr;
        if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK)
            return;
        // The connection stays for the next request, whose head has its own deadline.
        auto* server = static_cast<TGatewayServer*>(cls);
        if (Entry* entry = entryOf(connection))
            server->m_watch->AwaitNext(entry, server->m_limits.headDeadline);
    }

    // The request line has arrived: its target is measured before the library splits it.
    static void* requestLine(void*, const char* uri, MHD_Connection*)
    {
        auto* exchange = new (std::nothrow) TGatewayServer::Exchange;
        if (exchange && uri) {
            exchange->targetSize = std::strlen(uri);
            exchange->targetControl = hasControl(uri, exchange->targetSize);
        }
        return exchange;
    }

    // The target stays as it came; the gateway decodes the path itself.
    static size_t keepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

    static MHD_Result result(bool ok) { return ok ? MHD_YES : MHD_NO; }

    static Entry* entryOf(MHD_Connection* connection)
    {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Entry*>(info->socket_context) : nullptr;
    }

    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char* uploadData,
                             size_t* uploadSize, void** requestContext)
    {
        auto* server = static_cast<TGatewayServer*>(cls);
        auto* exchange = static_cast<TGatewayServer::Exchange*>(*requestContext);
        Entry* entry = entryOf(connection);
        try {
            if (!exchange) {
                exchange = new TGatewayServer::Exchange;
                *requestContext = exchange;
            }
            if (!exchange->headSeen) {
                exchange->headSeen = true;
                return result(server->headArrived(connection, *exchange, entry, url, method));
            }
            if (*uploadSize > 0) {
                if (exchange->body)
                    exchange->body->Append(uploadData, *uploadSize);
                *uploadSize = 0;
                return MHD_YES;
            }
            if (exchange->answered)
                return MHD_YES;
            if (exchange->waiting)
                return result(server->resumed(connection, *exchange, entry));
            return result(server->requestArrived(connection, *exchange, entry));
        } catch (...) {
            // Nothing may leave into the server library.
            if (exchange && !exchange->answered && !exchange->waiting) {
                exchange->answered = true;
                return queue(connection, failure(500, QStringLiteral("内部错误")), true, true);
            }
            return MHD_NO;
        }
    }
};

TGatewayServer::TGatewayServer(Admission admission, Handler handler, const Limits& limits)
    : m_admission(std::move(admission)), m_handler(std::move(handler)), m_limits(limits),
      m_watch(std::make_unique<ConnectionWatch>(limits.maxServed))
{
}

TGatewayServer::~TGatewayServer()
{
    Stop();
}

bool TGatewayServer::IsFormEncoded(const QByteArray& contentType)
{
    const QByteArray media = contentType.split(';').first().trimmed();
    return media.compare("application/x-www-form-urlencoded", Qt::CaseInsensitive) == 0;
}

void TGatewayServer::SetMayWait(std::function<bool(const Request&)> mayWait)
{
    m_mayWait = std::move(mayWait);
}

bool TGatewayServer::answer(MHD_Connection* connection, Exchange& exchange, const Reply& reply,
                            bool ourHeaders, bool close)
{
    exchange.answered = true;
    if (!ourHeaders || close || reply.body.size() < ReusedAnswerSize)
        return queue(connection, reply, ourHeaders, close) == MHD_YES;
    // A reply that shares its bytes with the last one (the start page, kept ready by the
    // handler) goes out as the same response, without copying or building it again.
    MHD_Response* response = nullptr;
    {
        std::lock_guard lock(m_lastMutex);
        if (m_lastResponse && m_lastBody.constData() == reply.body.constData() &&
            m_lastBody.size() == reply.body.size() && m_lastStatus == reply.status &&
            m_lastContentType == reply.contentType) {
            response = m_lastResponse;
        } else {
            if (m_lastResponse)
                MHD_destroy_response(m_lastResponse);
            m_lastResponse = responseOf(reply, true, false);
            m_lastBody = reply.body;
            m_lastStatus = reply.status;
            m_lastContentType = reply.contentType;
            response = m_lastResponse;
        }
        if (response)
            return MHD_queue_response(connection, static_cast<unsigned>(reply.status), response) ==
                   MHD_YES;
    }
    return false;
}

std::optional<TGatewayServer::Reply> TGatewayServer::checkHead(MHD_Connection* connection,
                                                               const Exchange& exchange) const
{
    if (exchange.targetSize > static_cast<size_t>(m_limits.maxTarget))
        return failure(414, QStringLiteral("请求地址超过%1字节的上限。").arg(m_limits.maxTarget));
    HeadCensus census;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &countHeader, &census);
    // The request line: method, target, version and the separators.
    census.size += static_cast<qint64>(exchange.request.method.size() + exchange.targetSize) + 13;
    if (census.count > m_limits.maxHeaders)
        return failure(431, QStringLiteral("请求头超过%1行的上限。").arg(m_limits.maxHeaders));
    if (census.size > m_limits.maxHead)
        return failure(431, QStringLiteral("请求头超过%1 KB的上限。").arg(m_limits.maxHead / 1024));
    // Framing two parties could read differently is refused, never guessed at.
    const QString ambiguous = QStringLiteral("请求的格式有歧义：%1。");
    if (exchange.targetControl || census.controlCharacter)
        return failure(400, ambiguous.arg(QStringLiteral("请求行或请求头中有控制字符")));
    if (census.transferEncoding && !census.contentLengths.isEmpty())
        return failure(400,
                       ambiguous.arg(QStringLiteral("同时给出Content-Length和Transfer-Encoding")));
    for (const QByteArray& length : census.contentLengths)
        if (length != census.contentLengths.first())
            return failure(400, ambiguous.arg(QStringLiteral("给出了不同的Content-Length")));
    return std::nullopt;
}

bool TGatewayServer::headArrived(MHD_Connection* connection, Exchange& exchange,
                                 ConnectionWatch::Entry* entry, const char* url, const char* method)
{
    if (entry)
        m_watch->SetDeadline(entry, m_limits.bodyDeadline);
    Request& request = exchange.request;
    // Written on this connection's thread when its last answer went out.
    request.keptAlive = entry && entry->keptAlive;
    request.method = method;
    request.document = QString::fromUtf8(QByteArray::fromPercentEncoding(url));
    request.contentType = headerValue(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    request.origin = headerValue(connection, "Origin");
    exchange.handled = handledMethod(request.method);

    if (entry && entry->overLimit)
        return answer(
            connection, exchange,
            failure(503, QStringLiteral("扩展坞正忙：同时处理的连接已达%1个，请稍后再试。")
                             .arg(m_limits.maxServed)),
            true, true);
    if (const std::optional<Reply> refusal = checkHead(connection, exchange))
        return answer(connection, exchange, *refusal, true, true);
    if (!exchange.handled) {
        // The body is read and dropped, so closing does not reset the connection early.
        exchange.body =
            std::make_unique<RequestBody>(m_limits.maxBody, RequestBody::Coding::Identity, false);
        return true;
    }
    if (m_admission) {
        if (const std::optional<Reply> refusal = m_admission(request))
            return answer(connection, exchange, *refusal, true, true);
    }
    const QByteArray length = headerValue(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    bool numeric = false;
    const qulonglong declared = length.trimmed().toULongLong(&numeric);
    if (numeric && declared > static_cast<qulonglong>(m_limits.maxBody))
        return answer(connection, exchange,
                      failure(413, QStringLiteral("请求内容超过%1 MB的上限。")
                                       .arg(m_limits.maxBody / (1024 * 1024))),
                      true, true);
    RequestBody::Coding coding = RequestBody::Coding::Identity;
    const QByteArray encoding = headerValue(connection, MHD_HTTP_HEADER_CONTENT_ENCODING);
    if (!RequestBody::CodingOf(encoding, &coding))
        return answer(connection, exchange,
                      failure(415, QStringLiteral("不支持的请求内容编码：%1。")
                                       .arg(QString::fromLatin1(encoding.left(100)))),
                      true, true);
    const bool keep = request.method == "POST" && IsFormEncoded(request.contentType);
    exchange.body = std::make_unique<RequestBody>(m_limits.maxBody, coding, keep);
    return true;
}

bool TGatewayServer::requestArrived(MHD_Connection* connection, Exchange& exchange,
                                    ConnectionWatch::Entry* entry)
{
    const bool mayWait = exchange.handled && m_mayWait && m_mayWait(exchange.request);
    // A plug-in call may keep a window open as long as the person needs; other answers are
    // ready at once and have the time to go out.
    if (entry)
        m_watch->Answering(entry, mayWait ? std::chrono::milliseconds(0) : m_limits.sendDeadline);
    if (!exchange.handled)
        return answer(connection, exchange, Reply{200, QByteArray(), QByteArray()}, false);
    if (exchange.body) {
        exchange.body->Finish();
        if (exchange.body->state() == RequestBody::State::TooLarge)
            return answer(connection, exchange,
                          failure(413, QStringLiteral("请求内容超过%1 MB的上限。")
                                           .arg(m_limits.maxBody / (1024 * 1024))),
                          true);
        if (exchange.body->state() == RequestBody::State::Corrupt)
            return answer(connection, exchange,
                          failure(400, QStringLiteral("请求内容的压缩数据已损坏。")), true);
        exchange.request.body = exchange.body->bytes();
        exchange.body.reset();
    }
    if (mayWait) {
        // The connection rests until the worker has the reply; the pool serves others.
        exchange.waiting = true;
        MHD_suspend_connection(connection);
        Exchange* pending = &exchange;
        const bool started = m_workers.Run([this, connection, pending] {
            pending->reply = handle(pending->request);
            pending->ready = true;
            MHD_resume_connection(connection);
        });
        if (!started) {
            exchange.reply = failure(503, QStringLiteral("扩展坞正忙，请稍后再试。"));
            exchange.ready = true;
            MHD_resume_connection(connection);
        }
        return true;
    }
    return answer(connection, exchange, handle(exchange.request), true);
}

bool TGatewayServer::resumed(MHD_Connection* connection, Exchange& exchange,
                             ConnectionWatch::Entry* entry)
{
    if (!exchange.ready)
        return true; // woken before the worker was done
    if (entry)
        m_watch->SetDeadline(entry, m_limits.sendDeadline);
    return answer(connection, exchange, exchange.reply, true);
}

TGatewayServer::Reply TGatewayServer::handle(const Request& request)
{
    try {
        return m_handler(request);
    } catch (const std::exception& e) {
        return failure(500, QString::fromUtf8(e.what()));
    } catch (...) {
        return failure(500, QStringLiteral("内部错误"));
    }
}

bool TGatewayServer::Start(int port, QString* error)
{
    if (m_daemon)
        return true;
    QString reason;
    const int fd = port > 0 && port <= 65535 ? listenOn(port, &reason) : -1;
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("无法在127.0.0.1:%1上监听%2。")
                         .arg(port)
                         .arg(reason.isEmpty() ? QString() : QStringLiteral("：") + reason);
        return false;
    }
    const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    // At least two: the library's epoll loop without a pool (one thread) left connections
    // unserved after a burst in our runs, its pool does not.
    const unsigned threads =
        std::max(2U, m_limits.threads > 0 ? static_cast<unsigned>(m_limits.threads)
                                          : std::thread::hardware_concurrency());
    // The library's idle time-out is the backstop for a connection that stalls; the watch
    // keeps the deadlines a trickling client could otherwise stretch.
    const auto longest =
        std::max({m_limits.headDeadline, m_limits.bodyDeadline, m_limits.sendDeadline});
    const unsigned idleSeconds =
        static_cast<unsigned>(std::chrono::ceil<std::chrono::seconds>(longest).count());
    const size_t memory =
        std::max(ConnectionMemory, static_cast<size_t>(std::max(m_limits.maxHead, 0)) + AnswerRoom);
    // MHD_OPTION_CONNECTION_LIMIT lies above our own limit: the library closes connections
    // beyond its limit without a word, while those between get our 503.
    m_daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &ServerCallbacks::access, this, MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(m_limits.maxServed + m_limits.maxWaiting),
        MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory,
        MHD_OPTION_NOTIFY_CONNECTION, &ServerCallbacks::connection, this,
        MHD_OPTION_NOTIFY_COMPLETED, &ServerCallbacks::completed, this, MHD_OPTION_URI_LOG_CALLBACK,
        &ServerCallbacks::requestLine, this, MHD_OPTION_UNESCAPE_CALLBACK,
        &ServerCallbacks::keepEscapes, this, MHD_OPTION_END);
    if (!m_daemon) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("无法在127.0.0.1:%1上启动HTTP服务。").arg(port);
        return false;
    }
    return true;
}

void TGatewayServer::Stop()
{
    if (!m_daemon)
        return;
    const MHD_socket listener = MHD_quiesce_daemon(m_daemon);
    if (listener != MHD_INVALID_SOCKET)
        ::close(listener);
    m_watch->EndReading();
    // Stopping the library closes every connection at once; answers already on their way
    // (the failures of calls the stop released among them) are given a moment to arrive.
    m_watch->WaitUntilClosed(StopGrace);
    // Workers resume the connections they hold; none may be left resting when the library
    // stops.
    m_workers.WaitUntilIdle();
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    std::lock_guard lock(m_lastMutex);
    if (m_lastResponse)
        MHD_destroy_response(m_lastResponse);
    m_lastResponse = nullptr;
    m_lastBody = QByteArray();
}

int TGatewayServer::OpenConnections() const
{
    return m_watch->Connections();
}
