#include "host/gateway/THttpGateway.h"

#include "common/IniFile.h"
#include "common/TUApp.h"
#include "common/TUSystem.h"
#include "host/gateway/PrintersAnswer.h"
#include "host/gateway/TFormText.h"
#include "host/gateway/TMyThread.h"
#include "host/gateway/TTextFiles.h"

#include <QDir>
#include <QRegularExpression>

#include <stdexcept>

const QString THttpGateway::StartPageName = QStringLiteral("index.html");
const QString THttpGateway::IllegalParams = QStringLiteral("传入参数非法");
const QString THttpGateway::LblPrintSuccess = QStringLiteral("标签打印格式设置完成！");
const QString THttpGateway::LblPrintAnswer =
    QStringLiteral("{\"message\":\"标签打印格式设置完成！\",\"status\":200}");
const QString THttpGateway::LblPrintNoAnswer =
    QStringLiteral("标签打印插件没有给出结果，请查看本地错误日志！");
const QString THttpGateway::OriginRefused = QStringLiteral(
    "来源网页未获准使用扩展坞，请在Ferrovane.ini的[LocalServer] AllowedOrigins中添加。");

namespace {

const std::string OkContentType = "text/html;charset=UTF-8";
const std::string NotFoundContentType = "text/html;charset=utf-8";
const std::string JsonContentType = "application/json;charset=UTF-8";

// Refused origins are logged once each; a page cycling through made-up origins cannot grow
// the record without bound.
constexpr int MaxLoggedOrigins = 256;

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

constexpr const char* PolicyFiles[] = {"/clientaccesspolicy.xml", "/crossdomain.xml"};

// The start page names the routes that can answer in the content of this element, so its
// test box offers only those. A page without the element is served as it is.
const QString RoutesElement = QStringLiteral("<meta name=\"ferrovane-routes\" content=\"\">");

QString withRoutes(QString page, const QStringList& routes)
{
    const qsizetype at = page.indexOf(RoutesElement);
    if (at >= 0) {
        page.replace(at, RoutesElement.size(),
                     QStringLiteral("<meta name=\"ferrovane-routes\" content=\"%1\">")
                         .arg(routes.join(QLatin1Char(' '))));
    }
    return page;
}

THttpGateway::Answer ok(const QString& body)
{
    return {200, OkContentType, body.toStdString()};
}

// Origins compare as browsers send them: scheme, host and port, without a trailing slash.
QString normalOrigin(const QString& origin)
{
    QString text = origin.trimmed().toLower();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

THttpGateway::THttpGateway(TMyThread& carrier, const TGatewayServer::Limits& limits)
    : FCarrier(carrier),
      FServer([this](const TGatewayServer::Request& head) { return admit(head); },
              [this](const TGatewayServer::Request& request) {
                  const Answer answer = Handle(request.document, request.contentType, request.body);
                  return TGatewayServer::Reply{answer.status,
                                               QByteArray::fromStdString(answer.contentType),
                                               QByteArray::fromStdString(answer.body)};
              },
              limits)
{
}

THttpGateway::~THttpGateway()
{
    Stop();
}

THttpGateway::Answer THttpGateway::Handle(const QString& document, const QByteArray& contentType,
                                          const QByteArray& body)
{
    const std::string failureType = TGatewayServer::FailureContentType.toStdString();
    try {
        return route(document, contentType, body);
    } catch (const std::exception& e) {
        return {500, failureType, e.what()};
    } catch (...) {
        return {500, failureType, "插件调用失败（未知错误）。"};
    }
}

THttpGateway::Answer THttpGateway::route(const QString& document, const QByteArray& contentType,
                                         const QByteArray& body)
{
    // The form text is decoded before any route looks at it, so a bad escape fails every
    // route, the start page included.
    QString params;
    QString error;
    if (!TFormText::Decode(TGatewayServer::IsFormEncoded(contentType) ? body : QByteArray(),
                           &params, &error))
        throw std::runtime_error(error.toStdString());

    if (document.contains(QLatin1String("/index.html")))
        return ok(withRoutes(TTextFiles::ReadTextFileUtf8(TUSystem::GetAppPath() + StartPageName),
                             PresentRoutes()));

    if (document == QLatin1String("/printers")) {
        // The remembered label printer as the label plug-in keeps it.
        const QString remembered =
            IniFile(TUSystem::GetConfigPath() + QStringLiteral("Ferrovane.ini"))
                .readString(QStringLiteral("Setting"), QStringLiteral("LblPrinterName"));
        return {200, JsonContentType, PrintersAnswer::json(remembered)};
    }

    if (!params.startsWith(QLatin1String("data=")))
        return ok(IllegalParams);
    params.remove(0, 5);

    if (document == QLatin1String(PolicyFiles[0]) || document == QLatin1String(PolicyFiles[1])) {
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
        const QString answer = FCarrier.Call(document, params, QLatin1String(route.dllName),
                                             QLatin1String(route.pluginName));
        return ok(document == QLatin1String("/lblprint") ? LblPrintText(answer) : answer);
    }

    return {404, NotFoundContentType,
            " <html> <head> <title> Error </title> </head> <body> <h1> Not Found </h1> </body> "
            "</html> "};
}

void THttpGateway::SetLibraryPresent(std::function<bool(const QString&)> present)
{
    FLibraryPresent = std::move(present);
}

QStringList THttpGateway::PresentRoutes() const
{
    QStringList routes;
    for (const PluginRoute& route : PluginRoutes) {
        if (!FLibraryPresent || FLibraryPresent(QLatin1String(route.dllName)))
            routes.append(QLatin1String(route.document));
    }
    for (const char* policy : PolicyFiles) {
        if (QDir::current().exists(QLatin1String(policy + 1)))
            routes.append(QLatin1String(policy));
    }
    return routes;
}

QString THttpGateway::LblPrintText(const QString& answer)
{
    using Json = nlohmann::ordered_json;
    QString error;
    const Json value = TMyThread::ParseAnswer(answer, &error);
    int status = 5000;
    QString message = LblPrintNoAnswer;
    if (value.is_object()) {
        // The plug-in's "message", or the framework's "returnMessage" when no plug-in ran.
        // An answer without one says nothing a page could show: a failure.
        for (const char* name : {"message", "returnMessage"}) {
            const auto text = value.find(name);
            if (text != value.end() && text->is_string()) {
                message = QString::fromStdString(text->get<std::string>());
                const auto statusMember = value.find("status");
                if (statusMember != value.end() && statusMember->is_number_integer())
                    status = statusMember->get<int>();
                break;
            }
        }
    }
    // Pages compare the success text as it has always been: same members, same order.
    if (status == 200 && message == LblPrintSuccess)
        return LblPrintAnswer;
    Json reply = Json::object();
    reply["message"] = message.toStdString();
    reply["status"] = status;
    return QString::fromStdString(reply.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void THttpGateway::SetAllowedOrigins(const QString& list)
{
    QSet<QString> origins;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& item : list.split(separators, Qt::SkipEmptyParts))
        origins.insert(normalOrigin(item));
    std::lock_guard lock(FOriginMutex);
    FAllowedOrigins = origins;
}

bool THttpGateway::OriginAllowed(const QByteArray& origin) const
{
    if (origin.isNull())
        return true;
    std::lock_guard lock(FOriginMutex);
    return FAllowedOrigins.isEmpty() ||
           FAllowedOrigins.contains(normalOrigin(QString::fromUtf8(origin)));
}

std::optional<TGatewayServer::Reply> THttpGateway::admit(const TGatewayServer::Request& head)
{
    if (OriginAllowed(head.origin))
        return std::nullopt;
    logRefusedOrigin(head.origin);
    return TGatewayServer::Reply{403, TGatewayServer::FailureContentType, OriginRefused.toUtf8()};
}

void THttpGateway::logRefusedOrigin(const QByteArray& origin)
{
    {
        std::lock_guard lock(FOriginMutex);
        if (FLoggedOrigins.contains(origin) || FLoggedOrigins.size() >= MaxLoggedOrigins)
            return;
        FLoggedOrigins.insert(origin);
    }
    TUApp::WriteLocalErrLog(QStringLiteral("THttpGateway"),
                            QStringLiteral("拒绝来源%1的请求：不在AllowedOrigins中。")
                                .arg(QString::fromUtf8(origin.left(200))));
}

bool THttpGateway::Start(int port, QString* error)
{
    if (FServer.IsActive())
        return true;
    FCarrier.Resume();
    if (!FServer.Start(port, error))
        return false;
    FPort = port;
    return true;
}

void THttpGateway::Stop()
{
    if (!FServer.IsActive())
        return;
    // Workers waiting for the GUI thread (this thread) would never return otherwise.
    FCarrier.Cancel();
    FServer.Stop();
    FPort = 0;
}
