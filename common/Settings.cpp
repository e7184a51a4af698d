#include "common/Settings.h"

#include "common/TUSystem.h"

QString Settings::filePath()
{
    return TUSystem::GetConfigPath() + QLatin1String(FileName);
}

Settings::Settings() : m_file(filePath()) {}

Settings::Settings(QString fileName) : m_file(std::move(fileName)) {}

QString Settings::text(const SettingKey& key) const
{
    return text(key, QString::fromLatin1(key.defaultText));
}

QString Settings::text(const SettingKey& key, const QString& defaultValue) const
{
    return m_file.readString(sectionOf(key), nameOf(key), defaultValue);
}

int Settings::integer(const SettingKey& key) const
{
    return integer(key, IniFile::parseInteger(QString::fromLatin1(key.defaultText), 0));
}

int Settings::integer(const SettingKey& key, int defaultValue) const
{
    return m_file.readInteger(sectionOf(key), nameOf(key), defaultValue);
}

bool Settings::flag(const SettingKey& key) const
{
    return text(key) == QLatin1String("1");
}

bool Settings::setText(const SettingKey& key, const QString& value, QString* error)
{
    return m_file.writeString(sectionOf(key), nameOf(key), value, error);
}
