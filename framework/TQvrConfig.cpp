#include "framework/TQvrConfig.h"

namespace {
const QString cloudServer = QStringLiteral("CloudServer");
const QString update = QStringLiteral("Update");
} // namespace

TQvrConfig::TQvrConfig(const QString& iniFileName) : m_ini(iniFileName) {}

QString TQvrConfig::ServerIP() const
{
    return m_ini.readString(cloudServer, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
}

bool TQvrConfig::SetServerIP(const QString& value)
{
    return m_ini.writeString(cloudServer, QStringLiteral("ServerIP"), value);
}

QString TQvrConfig::Port() const
{
    return m_ini.readString(cloudServer, QStringLiteral("Port"), QStringLiteral("19092"));
}

bool TQvrConfig::SetPort(const QString& value)
{
    return m_ini.writeString(cloudServer, QStringLiteral("Port"), value);
}

QString TQvrConfig::UpdateUrl() const
{
    return m_ini.readString(update, QStringLiteral("WebUrl"));
}

bool TQvrConfig::SetUpdateUrl(const QString& value)
{
    return m_ini.writeString(update, QStringLiteral("WebUrl"), value);
}
