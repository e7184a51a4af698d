#include "tools/demoserver/DemoServer.h"

#include "common/JsonText.h"
#include "tools/demoserver/DemoPage.h"

#include <cstdio>

using Json = nlohmann::ordered_json;

namespace {

Json answer(int status, const char* message)
{
    Json a;
    a["status"] = status;
    a["message"] = message;
    return a;
}

// Members as the label plug-in sends them: texts, though numbers are taken as spelled.
QString text(const Json& object, const char* name)
{
    return JsonText::member(object, name);
}

} // namespace

DemoServer::DemoServer(const DemoOptions& options)
    : m_options(options), m_store(options.labelsDir, options.storeDir)
{
    m_server.set_payload_max_length(32 * 1024 * 1024);
    // Callers may put the plug-in route below a path of their own ("host" of a request).
    m_server.Post(R"((/.*)?/system/executeplugin)", [this](const httplib::Request& req,
                                                           httplib::Response& res) {
        int httpStatus = 200;
        const Json a = executePlugin(req.get_header_value("Authorization"), req.body, &httpStatus);
        res.status = httpStatus;
        res.set_content(a.dump(-1, ' ', false, Json::error_handler_t::replace),
                        "application/json; charset=utf-8");
    });
    if (!m_options.updatesDir.isEmpty())
        m_server.set_mount_point("/update", m_options.updatesDir.toStdString());
    // The page other origins cannot read (no cross-origin header): it carries the token.
    m_server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(DemoPage::Html(m_options.token, m_options.dockPort, m_store.list()),
                        "text/html; charset=utf-8");
    });
    m_server.Get("/demo.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(DemoPage::Script(), "text/javascript; charset=utf-8");
    });
    // One line per request on stderr; the token never appears in it.
    m_server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::fprintf(stderr, "demoserver: %s %s -> %d\n", req.method.c_str(), req.path.c_str(),
                     res.status);
    });
}

bool DemoServer::bind(QString* error)
{
    if (m_options.port == 0) {
        m_port = m_server.bind_to_any_port("127.0.0.1");
    } else if (m_server.bind_to_port("127.0.0.1", m_options.port)) {
        m_port = m_options.port;
    } else {
        m_port = -1;
    }
    if (m_port <= 0) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1 (port in use?)").arg(m_options.port);
        return false;
    }
    return true;
}

void DemoServer::run()
{
    m_server.listen_after_bind();
}

void DemoServer::stop()
{
    m_server.stop();
}

bool DemoServer::tokenMatches(const std::string& authorization) const
{
    // Compared in constant time so the answer's timing does not reveal the token.
    const std::string expected = m_options.token.toStdString();
    unsigned char diff = authorization.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < authorization.size(); ++i)
        diff |= static_cast<unsigned char>(authorization[i] ^ expected[i % expected.size()]);
    return diff == 0;
}

Json DemoServer::executePlugin(const std::string& authorization, const std::string& body,
                               int* httpStatus)
{
    if (!tokenMatches(authorization)) {
        *httpStatus = 401;
        return answer(401, "访问令牌无效，请重新登录");
    }
    const Json request = Json::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
        *httpStatus = 400;
        return answer(400, "请求不是有效的 JSON 对象");
    }
    const QString plugin = text(request, "plugin");
    if (plugin == QLatin1String("labelFormatPlugin"))
        return labelFormat(request);
    if (plugin == QLatin1String("labelFormatSavePlugin"))
        return saveLabelFormat(request);
    *httpStatus = 404;
    Json a;
    a["status"] = 404;
    a["message"] = QStringLiteral("未知的插件：%1").arg(plugin).toStdString();
    return a;
}

Json DemoServer::labelFormat(const Json& request)
{
    const Json pluginData = request.value("pluginData", Json::object());
    QString labelId = text(pluginData, "labelId");
    if (labelId.isEmpty())
        labelId = text(request, "labelId");
    QString format;
    int copies = 1;
    QString error;
    if (!m_store.load(labelId, &format, &copies, &error)) {
        Json a;
        a["status"] = 400;
        a["message"] = error.toStdString();
        return a;
    }
    Json a = answer(200, "成功");
    a["data"] = Json::array({{{"PRNFORMAT", format.toStdString()}, {"COPIES", copies}}});
    return a;
}

Json DemoServer::saveLabelFormat(const Json& request)
{
    const Json pluginData = request.value("pluginData", Json::object());
    const QString labelId = text(pluginData, "labelId");
    const auto format = pluginData.is_object() ? pluginData.find("prnFormat") : pluginData.end();
    if (format == pluginData.end() || !format->is_string())
        return answer(400, "缺少标签格式 prnFormat");
    QString error;
    if (!m_store.save(labelId, text(pluginData, "version"),
                      QString::fromStdString(format->get<std::string>()), &error)) {
        Json a;
        a["status"] = 400;
        a["message"] = error.toStdString();
        return a;
    }
    return answer(200, "保存成功");
}
