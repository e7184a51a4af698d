#include "host/gateway/THttpGateway.h"

#include "common/IniFile.h"
#include "common/Settings.h"
#include "common/TUApp.h"
#include "common/TUSystem.h"
#include "host/gateway/PrintersAnswer.h"
#include "host/gateway/TFormText.h"
#include "host/gateway/TMyThread.h"
#include "host/gateway/TTextFiles.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

#include <stdexcept>

const QString THttpGateway::StartPageName = QStringLiteral("index.html");
const QString THttpGateway::IllegalParams = QStringLiteral("传入参数非法");
const QString THttpGateway::LblPrintSuccess = QStringLiteral("标签打印格式设置完成！");
const QString THttpGateway::LblPrintAnswer =
    QStringLiteral("{\"message\":\"标签打印格式设置完成！\",\"status\":200}");
const QString THttpGateway::LblPrintNoAnswer =
    QStringLiteral("标签打印插件没有给出结果，请查看本地错误日志！");
const QString THttpGateway::OriginRefused =
    QStringLiteral("来源网页未获准使用扩展坞，请在%1的[%2] %3中添加。")
        .arg(QLatin1String(Settings::FileName), Settings::sectionOf(Settings::AllowedOrigins),
             Settings::nameOf(Settings::AllowedOrigins));

namespace {

const std::string OkContentType = "text/html;charset=UTF-8";
const QByteArray OkContentTypeBytes = QByteArray::fromStdString(OkContentType);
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

constexpr size_t MaxCachedFiles = 8;

// A request on a connection kept open may get the start page as the file was this long ago,
// which spares a look at the file for every request; a new connection always gets the file as
// it is now.
constexpr std::chrono::milliseconds KeptAliveLook{100};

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
    : m_carrier(carrier),
      m_server(
          [this](const TGatewayServer::Request& head) { return admit(head); },
          [this](const TGatewayServer::Request& request) {
              // The start page is answered from bytes kept ready (an empty body decodes
              // to nothing, so no route could fail it).
              if (request.body.isEmpty() && request.document.contains(QLatin1String("/index.html")))
                  return TGatewayServer::Reply{200, OkContentTypeBytes,
                                               startPageBytes(request.keptAlive
                                                                  ? KeptAliveLook
                                                                  : std::chrono::milliseconds(0))};
              const Answer answer = Handle(request.document, request.contentType, request.body);
              return TGatewayServer::Reply{answer.status,
                                           QByteArray::fromStdString(answer.contentType),
                                           QByteArray::fromStdString(answer.body)};
          },
          limits)
{
    m_server.SetMayWait([](const TGatewayServer::Request& head) {
        for (const PluginRoute& route : PluginRoutes)
            if (head.document == QLatin1String(route.document))
                return true;
        return false;
    });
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
        return {500, failureType, WithoutLocalPaths(QString::fromUtf8(e.what())).toStdString()};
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
        return {200, OkContentType, startPageBytes().toStdString()};

    if (document == QLatin1String("/printers")) {
        // The remembered label printer as the label plug-in keeps it.
        const QString remembered = Settings().text(Settings::LblPrinterName);
        return {200, JsonContentType, PrintersAnswer::json(remembered)};
    }

    if (!params.startsWith(QLatin1String("data=")))
        return ok(IllegalParams);
    params.remove(0, 5);

    if (document == QLatin1String(PolicyFiles[0]) || document == QLatin1String(PolicyFiles[1])) {
        // Fixed names, read from the current directory as the pages have always expected.
        const auto file = cached(QDir::current().filePath(document.mid(1, 200)), true);
        if (!file->exists)
            throw std::runtime_error(file->error.toStdString());
        return ok(file->text);
    }

    for (const PluginRoute& route : PluginRoutes) {
        if (document != QLatin1String(route.document))
            continue;
        const QString answer = m_carrier.Call(document, params, QLatin1String(route.dllName),
                                              QLatin1String(route.pluginName));
        // The outside plug-ins' answers pass as they are; the label plug-in's is ours.
        return ok(document == QLatin1String("/lblprint") ? WithoutLocalPaths(LblPrintText(answer))
                                                         : answer);
    }

    return {404, NotFoundContentType,
            " <html> <head> <title> Error </title> </head> <body> <h1> Not Found </h1> </body> "
            "</html> "};
}

std::shared_ptr<const CachedTextFile::Snapshot>
THttpGateway::cached(const QString& path, bool policy, std::chrono::milliseconds maxAge)
{
    CachedTextFile* file = nullptr;
    {
        std::lock_guard lock(m_filesMutex);
        auto it = m_files.find(path);
        if (it == m_files.end()) {
            // Only a changed program or working folder adds a path; a few are kept.
            if (m_files.size() >= MaxCachedFiles)
                m_files.clear();
            auto decode = policy ? CachedTextFile::Decode(&TTextFiles::DecodePolicyText)
                                 : CachedTextFile::Decode([](const QByteArray& bytes) {
                                       return TTextFiles::DecodeTextUtf8(bytes);
                                   });
            it = m_files.emplace(path, std::make_unique<CachedTextFile>(path, std::move(decode)))
                     .first;
        }
        file = it->second.get();
    }
    return file->get(maxAge);
}

QString THttpGateway::WithoutLocalPaths(const QString& text)
{
    if (!text.contains(QLatin1Char('/')))
        return text;
    struct Folder
    {
        QString path; // without a trailing "/"
        QString replacement;
    };
    QList<Folder> folders;
    const auto add = [&folders](QString path, const QString& replacement) {
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path.size() > 1 && path.startsWith(QLatin1Char('/')))
            folders.append({path, replacement});
    };
    add(TUSystem::GetAppPath(), QString());
    add(TUSystem::GetConfigPath(), QString());
    add(TUSystem::GetStatePath(), QString());
    add(QDir::currentPath(), QString());
    add(QDir::homePath(), QStringLiteral("~"));
    // The deepest folder first, so a folder inside the home folder loses all of its path.
    std::sort(folders.begin(), folders.end(),
              [](const Folder& a, const Folder& b) { return a.path.size() > b.path.size(); });
    QString result = text;
    for (const Folder& folder : folders) {
        qsizetype at = 0;
        while ((at = result.indexOf(folder.path, at)) >= 0) {
            const qsizetype end = at + folder.path.size();
            const QChar next = end < result.size() ? result.at(end) : QChar();
            // Only the whole folder: "/root" is no part of "/rootfs".
            if (next.unicode() < 128 && (next.isLetterOrNumber() || next == QLatin1Char('_') ||
                                         next == QLatin1Char('-') || next == QLatin1Char('.'))) {
                at = end;
                continue;
            }
            const bool dropSlash = folder.replacement.isEmpty() && next == QLatin1Char('/');
            result.replace(at, folder.path.size() + (dropSlash ? 1 : 0), folder.replacement);
            at += folder.replacement.size();
        }
    }
    return result;
}

void THttpGateway::SetLibraryPresent(std::function<bool(const QString&)> present)
{
    m_libraryPresent = std::move(present);
}

QByteArray THttpGateway::startPageBytes(std::chrono::milliseconds maxAge)
{
    const auto page = cached(startPagePath(), false, maxAge);
    const QStringList routes = presentRoutesNow();
    std::lock_guard lock(m_filesMutex);
    if (m_startPage.source != page || m_startPage.routes != routes) {
        m_startPage.source = page;
        m_startPage.routes = routes;
        m_startPage.bytes = withRoutes(page->text, routes).toUtf8();
    }
    return m_startPage.bytes;
}

QString THttpGateway::startPagePath()
{
    std::lock_guard lock(m_filesMutex);
    // The program's folder stays while the gateway runs; asking the system costs a look-up.
    if (m_startPagePath.isEmpty() || !m_server.IsActive())
        m_startPagePath = TUSystem::GetAppPath() + StartPageName;
    return m_startPagePath;
}

QStringList THttpGateway::presentRoutesNow()
{
    // Looking for libraries costs the loader's search; a second old answer is good enough
    // for a page that offers the routes.
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_filesMutex);
        if (m_routesTaken && now - *m_routesTaken < std::chrono::seconds(1))
            return m_routes;
    }
    const QStringList routes = PresentRoutes();
    std::lock_guard lock(m_filesMutex);
    m_routes = routes;
    m_routesTaken = now;
    return routes;
}

QStringList THttpGateway::PresentRoutes() const
{
    QStringList routes;
    for (const PluginRoute& route : PluginRoutes) {
        if (!m_libraryPresent || m_libraryPresent(QLatin1String(route.dllName)))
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
    std::lock_guard lock(m_originMutex);
    m_allowedOrigins = origins;
}

bool THttpGateway::OriginAllowed(const QByteArray& origin) const
{
    if (origin.isNull())
        return true;
    std::lock_guard lock(m_originMutex);
    return m_allowedOrigins.isEmpty() ||
           m_allowedOrigins.contains(normalOrigin(QString::fromUtf8(origin)));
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
        std::lock_guard lock(m_originMutex);
        if (m_loggedOrigins.contains(origin) || m_loggedOrigins.size() >= MaxLoggedOrigins)
            return;
        m_loggedOrigins.insert(origin);
    }
    TUApp::WriteLocalErrLog(QStringLiteral("THttpGateway"),
                            QStringLiteral("拒绝来源%1的请求：不在AllowedOrigins中。")
                                .arg(QString::fromUtf8(origin.left(200))));
}

bool THttpGateway::Start(int port, QString* error)
{
    if (m_server.IsActive())
        return true;
    m_carrier.Resume();
    if (!m_server.Start(port, error))
        return false;
    m_port = port;
    return true;
}

void THttpGateway::Stop()
{
    if (!m_server.IsActive())
        return;
    // Workers waiting for the GUI thread (this thread) would never return otherwise.
    m_carrier.Cancel();
    m_server.Stop();
    m_port = 0;
}
