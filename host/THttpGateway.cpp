#include "host/THttpGateway.h"

#include "common/TUSystem.h"
#include "host/TConnectionThreads.h"
#include "host/TFormText.h"
#include "host/TGatewayServer.h"
#include "host/TMyThread.h"
#include "host/TTextFiles.h"

#include <httplib.h>

#include <QDir>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

const QString THttpGateway::StartPageName = QStringLiteral("index.html");
const QString THttpGateway::IllegalParams = QStringLiteral("传入参数非法");
const QString THttpGateway::LblPrintAnswer =
    QStringLiteral("{\"message\":\"标签打印格式设置完成！\",\"status\":200}");

namespace {

const std::string OkContentType = "text/html;charset=UTF-8";
const std::string NotFoundContentType = "text/html;charset=utf-8";
// What a failure keeps: the type set before any route answered.
const std::string FailureContentType = "text/html; charset=utf-8";

struct PluginRoute
{
    const char* document;
    const char* dllName;
    const char* pluginName;
};

constexpr PluginRoute PluginRoutes[] = {
    {"/print", "Slatejet", "FastPrint"},
    {"/lblprint", "Tagwright", "LblPrint"},
    {"/card", "Swipewell", "Card"},
};

bool isFormEncoded(const QByteArray& contentType)
{
    const QByteArray media = contentType.split(';').first().trimmed();
    return media.compare("application/x-www-form-urlencoded", Qt::CaseInsensitive) == 0;
}

THttpGateway::Answer ok(const QString& body)
{
    return {200, OkContentType, body.toStdString()};
}

void setCustomHeaders(httplib::Response& res)
{
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Allow-Headers", "*");
    // Singular, as pages of the business application have always seen it.
    res.set_header("Access-Control-Allow-Method", "*");
}

} // namespace

THttpGateway::THttpGateway(TMyThread& carrier) : m_carrier(carrier) {}

THttpGateway::~THttpGateway()
{
    Stop();
}

THttpGateway::Answer THttpGateway::Handle(const QString& document, const QByteArray& contentType,
                                          const QByteArray& body)
{
    try {
        return route(document, contentType, body);
    } catch (const std::exception& e) {
        return {500, FailureContentType, e.what()};
    } catch (...) {
        return {500, FailureContentType, "插件调用失败（未知错误）。"};
    }
}

THttpGateway::Answer THttpGateway::route(const QString& document, const QByteArray& contentType,
                                         const QByteArray& body)
{
    // The form text is decoded before any route looks at it, so a bad escape fails every
    // route, the start page included.
    QString params;
    QString error;
    if (!TFormText::Decode(isFormEncoded(contentType) ? body : QByteArray(), &params, &error))
        throw std::runtime_error(error.toStdString());

    if (document.contains(QLatin1String("/index.html")))
        return ok(TTextFiles::ReadTextFileUtf8(TUSystem::GetAppPath() + StartPageName));

    if (!params.startsWith(QLatin1String("data=")))
        return ok(IllegalParams);
    params.remove(0, 5);

    if (document == QLatin1String("/clientaccesspolicy.xml") ||
        document == QLatin1String("/crossdomain.xml")) {
        // Fixed names, read from the current directory as the pages have always expected.
        QString text;
        if (!TTextFiles::ReadPolicyFile(QDir::current().filePath(document.mid(1, 200)), &text,
                                        &error))
            throw std::runtime_error(error.toStdString());
        return ok(text);
    }

    for (const PluginRoute& route : PluginRoutes) {
        if (document != QLatin1String(route.document))
            continue;
        const QString answer = m_carrier.Call(document, params, QLatin1String(route.dllName),
                                              QLatin1String(route.pluginName));
        return ok(document == QLatin1String("/lblprint") ? LblPrintAnswer : answer);
    }

    return {404, NotFoundContentType,
            " <html> <head> <title> Error </title> </head> <body> <h1> Not Found </h1> </body> "
            "</html> "};
}

bool THttpGateway::Start(int port, QString* error)
{
    if (m_server)
        return true;
    auto server = std::make_unique<TGatewayServer>();
    server->new_task_queue = [] { return new TConnectionThreads; };
    // One request per connection; every answer asks the client to close.
    server->set_keep_alive_max_count(1);
    // The library's default also sets SO_REUSEPORT, which would let a second host listen on
    // the same port and take half of the requests; a port in use must be a failure.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        setCustomHeaders(res);
        const QByteArray contentType =
            QByteArray::fromStdString(req.get_header_value("Content-Type"));
        const QByteArray body =
            req.method == "POST" ? QByteArray::fromStdString(req.body) : QByteArray();
        const Answer answer = Handle(QString::fromStdString(req.path), contentType, body);
        res.status = answer.status;
        res.set_content(answer.body, answer.contentType.c_str());
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr failure) {
            setCustomHeaders(res);
            std::string message = "内部错误";
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                message = e.what();
            } catch (...) {
            }
            res.status = 500;
            res.set_content(message, FailureContentType.c_str());
        });

    if (port <= 0 || port > 65535 || !server->bind_to_port("127.0.0.1", port)) {
        if (error)
            *error = QStringLiteral("无法在127.0.0.1:%1上监听。").arg(port);
        return false;
    }
    m_carrier.Resume();
    httplib::Server* raw = server.get();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_listener = std::thread([raw, ended] {
        raw->listen_after_bind();
        ended->store(true);
    });
    // stop() is only heard once the listener runs.
    while (!raw->is_running() && !ended->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_server = std::move(server);
    m_port = port;
    return true;
}

void THttpGateway::Stop()
{
    if (!m_server)
        return;
    // Workers waiting for the GUI thread (this thread) would never return otherwise.
    m_carrier.Cancel();
    m_server->stop();
    if (m_listener.joinable())
        m_listener.join();
    m_server.reset();
    m_port = 0;
}
