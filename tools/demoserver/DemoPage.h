#pragma once

#include "tools/demoserver/LabelStore.h"

#include <QList>
#include <QString>

#include <string>

// The business application's page in miniature: every label of the demo server with buttons
// that print, preview or design it through the dock on this machine, the request each
// button sends and the dock's answer in words.
class DemoPage
{
public:
    // The page for a dock listening on dockPort; the page hands the dock the access token,
    // as a signed-in business page does.
    static std::string Html(const QString& token, int dockPort,
                            const QList<LabelStore::Entry>& labels);
    // The page's script, served apart from the page so it carries no token and can be
    // loaded by another page (the tests do) with a configuration of its own.
    static std::string Script();
};
