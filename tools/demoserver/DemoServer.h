#pragma once

#include "tools/demoserver/DemoOptions.h"
#include "tools/demoserver/LabelStore.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

// The demo business server: runs the server-side plug-ins of the label plug-in and
// serves update files, on 127.0.0.1 only.
class DemoServer
{
public:
    explicit DemoServer(const DemoOptions& options);

    // Binds 127.0.0.1 and the configured port (0: a free one).
    bool bind(QString* error);
    int port() const { return m_port; }
    // Serves until stop() is called from another thread.
    void run();
    void stop();

    // The answer to one plug-in call; *httpStatus is the HTTP status code to send.
    nlohmann::ordered_json executePlugin(const std::string& authorization, const std::string& body,
                                         int* httpStatus);

private:
    nlohmann::ordered_json labelFormat(const nlohmann::ordered_json& request);
    nlohmann::ordered_json saveLabelFormat(const nlohmann::ordered_json& request);
    bool tokenMatches(const std::string& authorization) const;

    DemoOptions m_options;
    LabelStore m_store;
    httplib::Server m_server;
    int m_port = 0;
};
