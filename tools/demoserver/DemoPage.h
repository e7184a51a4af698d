#pragma once

#include <QString>

#include <string>

// The business application's page in miniature: buttons that print or preview the sample
// product label through the dock on this machine, as the real web application would.
class DemoPage
{
public:
    // The page for a dock listening on dockPort; the page hands the dock the access token,
    // as a signed-in business page does.
    static std::string Html(const QString& token, int dockPort);
};
