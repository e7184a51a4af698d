#pragma once

#include <QString>
#include <QStringList>

// Command-line options of the demo business server.
struct DemoOptions
{
    int port = 8090;      // 0 picks a free port
    QString labelsDir;    // label formats "<labelId>.fr3" (and optional "<labelId>.copies")
    QString storeDir;     // where saved formats go; the labels folder when not given
    QString updatesDir;   // served below /update/; nothing served when empty
    QString token;        // the access token the "Authorization" header must carry
    int dockPort = 19091; // the dock's gateway port, for the demo page's buttons

    // Parses the arguments (program name first). Returns false with a message for the
    // user on bad options; sets *helpText instead when help was asked for.
    static bool parse(const QStringList& arguments, const QString& defaultLabelsDir,
                      const QString& environmentToken, DemoOptions* options, QString* helpText,
                      QString* error);
};
