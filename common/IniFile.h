#pragma once

#include <QString>
#include <QStringList>

// A Windows initialization file, read and written per access and never cached.
// Section and key names match without regard to case; anything missing yields the caller's
// default. A write changes or adds one key and leaves every other byte of the file as it was
// (comments, order, blank lines, line ends); it adds the section when missing and creates the
// file on first write. Text on disk is GBK (files from Chinese Windows read as they are).
class IniFile
{
public:
    static constexpr int MaxValueLength = 2047;

    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Decimal text or "0x" hexadecimal; anything else yields defaultValue.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // Flags are on only for exactly "1".
    bool readFlag(const QString& section, const QString& key) const;
    bool sectionExists(const QString& section) const;
    QStringList readSectionKeys(const QString& section) const;

    // On failure error receives "Unable to write to <full path>" and the file is unchanged.
    bool writeString(const QString& section, const QString& key, const QString& value,
                     QString* error = nullptr);
    bool writeInteger(const QString& section, const QString& key, int value,
                      QString* error = nullptr);

    static int parseInteger(const QString& text, int defaultValue);

private:
    QString m_fileName;
};
