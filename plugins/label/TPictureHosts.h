#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where LoadImageToView may fetch pictures: the business server's origin (the request's
// printSet.url or host) and the origins listed in [Report] PictureHosts. Web pages and label
// formats come from outside, so nothing else is fetched; the business server's origin is
// moreover fetched only from public addresses, so a page naming this PC or the local network
// as its server learns nothing about them. Listed origins may be on any address.
class TPictureHosts
{
public:
    // Nothing allowed.
    TPictureHosts() = default;
    TPictureHosts(const QString& serverAddress, const QStringList& listed);

    // The listed origins from the settings text: separated by commas, semicolons or spaces.
    static QStringList ParseList(const QString& text);
    // "scheme://host:port" of an http(s) address, lower case with the port written out;
    // empty for anything else.
    static QString Origin(const QUrl& url);

    // Whether url may be fetched; *anyAddress tells whether it may be fetched from any
    // address or from public ones only. False with the reason otherwise.
    bool Allows(const QString& url, bool* anyAddress, QString* reason) const;

private:
    QString m_serverOrigin;
    QStringList m_listed;
};
