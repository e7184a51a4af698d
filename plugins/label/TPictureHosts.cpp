#include "plugins/label/TPictureHosts.h"

#include <QRegularExpression>

TPictureHosts::TPictureHosts(const QString& serverAddress, const QStringList& listed)
    : m_serverOrigin(Origin(QUrl(serverAddress.trimmed())))
{
    for (const QString& entry : listed) {
        const QString origin = Origin(QUrl(entry.trimmed()));
        if (!origin.isEmpty() && !m_listed.contains(origin))
            m_listed << origin;
    }
}

QStringList TPictureHosts::ParseList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QString TPictureHosts::Origin(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return QString();
    const int port = url.port(scheme == u"https" ? 443 : 80);
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port);
}

bool TPictureHosts::Allows(const QString& url, bool* anyAddress, QString* reason) const
{
    const QString origin = Origin(QUrl(url, QUrl::StrictMode));
    if (origin.isEmpty()) {
        *reason = QStringLiteral("not an http or https address");
        return false;
    }
    if (m_listed.contains(origin)) {
        *anyAddress = true;
        return true;
    }
    if (!m_serverOrigin.isEmpty() && origin == m_serverOrigin) {
        *anyAddress = false;
        return true;
    }
    *reason =
        QStringLiteral("%1 is neither the business server nor listed in PictureHosts").arg(origin);
    return false;
}
