#include "tools/demoserver/DemoOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

bool checkFolder(const QString& what, const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.isDir()) {
        *error = QStringLiteral("%1 folder \"%2\" does not exist").arg(what, path);
        return false;
    }
    return true;
}

// A port option's value, when given, from lowest to 65535 (0 asks the system for one).
bool readPort(const QCommandLineParser& parser, const QCommandLineOption& option, int lowest,
              int* port, QString* error)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < lowest || value > 65535) {
        *error = QStringLiteral("--%1 needs a number from %2 to 65535, not \"%3\"")
                     .arg(option.names().constLast())
                     .arg(lowest)
                     .arg(parser.value(option));
        return false;
    }
    *port = value;
    return true;
}

} // namespace

bool DemoOptions::parse(const QStringList& arguments, const QString& defaultLabelsDir,
                        const QString& environmentToken, DemoOptions* options, QString* helpText,
                        QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Demo business server for the Ferrovane print dock, on 127.0.0.1 only.\n"
                       "POST <any prefix>/system/executeplugin runs \"labelFormatPlugin\" and\n"
                       "\"labelFormatSavePlugin\"; GET /update/<file> serves update files."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port on 127.0.0.1 (default 8090; 0 picks a "
                                                 "free port, printed at start)."),
                                  QStringLiteral("n"));
    const QCommandLineOption labels(
        QStringLiteral("labels"),
        QStringLiteral("Folder of label formats <labelId>.fr3 (default: %1).")
            .arg(defaultLabelsDir),
        QStringLiteral("dir"));
    const QCommandLineOption store(
        QStringLiteral("store"),
        QStringLiteral("Folder for saved label formats (default: the labels folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption updates(QStringLiteral("updates"),
                                     QStringLiteral("Folder served below /update/ (update.ini, "
                                                    "printupdate.zip)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption token(
        QStringLiteral("token"),
        QStringLiteral("Access token the \"Authorization\" header must carry (or set "
                       "DEMOSERVER_TOKEN, which keeps it out of the process list)."),
        QStringLiteral("text"));
    const QCommandLineOption dockPort(
        QStringLiteral("dock-port"),
        QStringLiteral("Port of the dock's gateway the demo page at / posts to (default 19091)."),
        QStringLiteral("n"));
    parser.addOptions({help, port, labels, store, updates, token, dockPort});

    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    if (parser.isSet(help)) {
        *helpText = parser.helpText();
        return true;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error =
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return false;
    }

    DemoOptions result;
    if (!readPort(parser, port, 0, &result.port, error) ||
        !readPort(parser, dockPort, 1, &result.dockPort, error))
        return false;
    result.labelsDir = parser.isSet(labels) ? parser.value(labels) : defaultLabelsDir;
    if (!checkFolder(QStringLiteral("labels"), result.labelsDir, error))
        return false;
    result.storeDir = parser.isSet(store) ? parser.value(store) : result.labelsDir;
    if (!checkFolder(QStringLiteral("store"), result.storeDir, error))
        return false;
    if (parser.isSet(updates)) {
        result.updatesDir = parser.value(updates);
        if (!checkFolder(QStringLiteral("updates"), result.updatesDir, error))
            return false;
    }
    result.token = parser.isSet(token) ? parser.value(token) : environmentToken;
    if (result.token.isEmpty()) {
        *error = QStringLiteral("no access token: give --token or set DEMOSERVER_TOKEN");
        return false;
    }
    result.labelsDir = QDir(result.labelsDir).absolutePath();
    result.storeDir = QDir(result.storeDir).absolutePath();
    if (!result.updatesDir.isEmpty())
        result.updatesDir = QDir(result.updatesDir).absolutePath();
    *options = result;
    return true;
}
