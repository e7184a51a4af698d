#include "framework/TQvrConfig.h"

TQvrConfig::TQvrConfig(const QString& iniFileName) : m_settings(iniFileName) {}

QString TQvrConfig::ServerIP() const
{
    return m_settings.text(Settings::ServerIP);
}

bool TQvrConfig::SetServerIP(const QString& value)
{
    return m_settings.setText(Settings::ServerIP, value);
}

QString TQvrConfig::Port() const
{
    return m_settings.text(Settings::ServerPort);
}

bool TQvrConfig::SetPort(const QString& value)
{
    return m_settings.setText(Settings::ServerPort, value);
}

QString TQvrConfig::UpdateUrl() const
{
    return m_settings.text(Settings::WebUrl);
}

bool TQvrConfig::SetUpdateUrl(const QString& value)
{
    return m_settings.setText(Settings::WebUrl, value);
}
