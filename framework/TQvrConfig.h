#pragma once

#include "common/Settings.h"

#include <QString>

// The host's settings that plug-ins may read and write. Every access goes to the file.
class TQvrConfig
{
public:
    explicit TQvrConfig(const QString& iniFileName);

    QString ServerIP() const;
    bool SetServerIP(const QString& value);
    QString Port() const;
    bool SetPort(const QString& value);
    // Address of the business web application; the update files lie below it.
    QString UpdateUrl() const;
    bool SetUpdateUrl(const QString& value);

    const QString& fileName() const { return m_settings.fileName(); }

private:
    Settings m_settings;
};
