#pragma once

#include "host/gateway/CachedTextFile.h"
#include "host/gateway/TGatewayServer.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TMyThread;

// The gateway: an HTTP server on 127.0.0.1 that routes form-encoded requests to plug-ins
// through the call carrier, serves the start page and the policy files (kept in memory,
// read again when they change). Plug-in calls wait on threads of their own; everything else
// is answered by the server's pool.
class THttpGateway
{
public:
    // What the handler answers for one request.
    struct Answer
    {
        int status = 200;
        std::string contentType;
        std::string body;
    };

    static const QString StartPageName;    // "index.html", in the program's folder
    static const QString IllegalParams;    // "传入参数非法"
    static const QString LblPrintSuccess;  // the label plug-in's success message
    static const QString LblPrintAnswer;   // the body of a label call that succeeded
    static const QString LblPrintNoAnswer; // the label plug-in gave no usable answer
    static const QString OriginRefused;    // the body of the 403 for an origin not allowed

    explicit THttpGateway(TMyThread& carrier,
                          const TGatewayServer::Limits& limits = TGatewayServer::Limits());
    ~THttpGateway();

    THttpGateway(const THttpGateway&) = delete;
    THttpGateway& operator=(const THttpGateway&) = delete;

    // Listens on 127.0.0.1:port; false with the reason when the port cannot be bound.
    bool Start(int port, QString* error);
    // Stops listening and waits for the connection threads; workers waiting for a plug-in
    // call are released first (see TMyThread::Cancel).
    void Stop();
    bool IsActive() const { return m_server.IsActive(); }
    int Port() const { return m_port; }
    int OpenConnections() const { return m_server.OpenConnections(); }

    // The web origins allowed to call, as written in the settings ("AllowedOrigins" of
    // [LocalServer]): separated by commas, semicolons or spaces. Empty allows every origin.
    void SetAllowedOrigins(const QString& list);
    // A request without an Origin header is always allowed.
    bool OriginAllowed(const QByteArray& origin) const;

    // Tells whether the library of a plug-in route ("Tagwright" …) can be called; the start
    // page offers only the routes that can answer. Unset, every plug-in route counts.
    void SetLibraryPresent(std::function<bool(const QString& dllName)> present);
    // The routes that can answer now, in route order: plug-in routes whose library is present,
    // policy files that exist.
    QStringList PresentRoutes() const;

    // The route table for one HEAD, GET or POST request. document is the decoded path
    // without query; contentType the request's header; body its raw bytes. Failures become
    // status 500 with their message.
    Answer Handle(const QString& document, const QByteArray& contentType, const QByteArray& body);

    // A text for a page without the folders of this PC: the program's folder, the settings and
    // state folders and the working folder drop out (their files keep their names), the home
    // folder becomes "~".
    static QString WithoutLocalPaths(const QString& text);

private:
    // The body "/lblprint" answers for the label plug-in's answer text: "message" and
    // "status" in that order; a success exactly as pages have always received it, a
    // failure with the plug-in's own status (5000 unless it gave one) and message.
    static QString LblPrintText(const QString& answer);
    Answer route(const QString& document, const QByteArray& contentType, const QByteArray& body);
    std::optional<TGatewayServer::Reply> admit(const TGatewayServer::Request& head);
    void logRefusedOrigin(const QByteArray& origin);
    std::shared_ptr<const CachedTextFile::Snapshot> cached(const QString& path, bool policy,
                                                           std::chrono::milliseconds maxAge = {});
    QString startPagePath();
    // The start page's answer, built again only when the file or the routes change.
    QByteArray startPageBytes(std::chrono::milliseconds maxAge = {});
    QStringList presentRoutesNow();

    TMyThread& m_carrier;
    TGatewayServer m_server;
    int m_port = 0;
    mutable std::mutex m_originMutex;
    QSet<QString> m_allowedOrigins;
    QSet<QByteArray> m_loggedOrigins;
    std::function<bool(const QString&)> m_libraryPresent; // set before Start, read by workers
    std::mutex m_filesMutex;
    std::map<QString, std::unique_ptr<CachedTextFile>> m_files; // by full path
    QString m_startPagePath;
    struct
    {
        std::shared_ptr<const CachedTextFile::Snapshot> source;
        QStringList routes;
        QByteArray bytes;
    } m_startPage;
    QStringList m_routes;
    std::optional<std::chrono::steady_clock::time_point> m_routesTaken;
};
