#pragma once

#include "common/IniFile.h"

#include <QString>

// One entry of the dock's settings file: its section, its key and what a missing key reads
// as (integers as their decimal text).
struct SettingKey
{
    const char* section;
    const char* key;
    const char* defaultText;
};

// The dock's settings file Ferrovane.ini and its keys, the one place that names either.
// Every access goes to the file through IniFile, so a write changes only its own key and
// leaves every other byte as it was.
class Settings
{
public:
    static constexpr const char* FileName = "Ferrovane.ini";

    // [CloudServer] and [Update]: the business server, read and written by plug-ins.
    static constexpr SettingKey ServerIP{"CloudServer", "ServerIP", "127.0.0.1"};
    static constexpr SettingKey ServerPort{"CloudServer", "Port", "19092"};
    static constexpr SettingKey WebUrl{"Update", "WebUrl", ""};
    // [LocalServer]: the gateway's port and the web pages that may use it.
    static constexpr SettingKey PrintPort{"LocalServer", "PrintPort", ""};
    static constexpr SettingKey AllowedOrigins{"LocalServer", "AllowedOrigins", ""};
    // [Setting]: printers and the request dump; flags are "1" for on.
    static constexpr SettingKey SelectPrinter{"Setting", "SelectPrinter", "0"};
    static constexpr SettingKey PrinterName{"Setting", "PrinterName", ""};
    static constexpr SettingKey SelectLblPrinter{"Setting", "SelectLblPrinter", "0"};
    static constexpr SettingKey LblPrinterName{"Setting", "LblPrinterName", ""};
    static constexpr SettingKey PrintDemoTxt{"Setting", "PrintDemoTxt", "0"};
    static constexpr SettingKey PrintJobWaitSeconds{"Setting", "PrintJobWaitSeconds", "5"};
    // [CardSet]: the card reader.
    static constexpr SettingKey CardType{"CardSet", "cardType", "0"};
    static constexpr SettingKey CardMachineType{"CardSet", "machineType", "999"};
    static constexpr SettingKey CardPort{"CardSet", "port", "1"};
    static constexpr SettingKey CardBaudRate{"CardSet", "budRate", "9600"};
    // [Report]: the label plug-in's limits, formats and picture sources. The limits' defaults
    // are the engine's own, handed in by the reader.
    static constexpr SettingKey MaxPages{"Report", "MaxPages", ""};
    static constexpr SettingKey MaxRecordsPerBand{"Report", "MaxRecordsPerBand", ""};
    static constexpr SettingKey MaxExpressionSteps{"Report", "MaxExpressionSteps", ""};
    static constexpr SettingKey MaxPrepareSeconds{"Report", "MaxPrepareSeconds", ""};
    static constexpr SettingKey MaxObjectsPerPage{"Report", "MaxObjectsPerPage", ""};
    static constexpr SettingKey MaxJobMemoryMB{"Report", "MaxJobMemoryMB", ""};
    static constexpr SettingKey MaxCopies{"Report", "MaxCopies", ""};
    static constexpr SettingKey FormatLocale{"Report", "FormatLocale", ""};
    static constexpr SettingKey PictureFolders{"Report", "PictureFolders", ""};
    static constexpr SettingKey PictureHosts{"Report", "PictureHosts", ""};
    // [Cipher]: the key of the text cipher; it has no default.
    static constexpr SettingKey CipherKey{"Cipher", "TextKey", ""};

    // The dock's settings file: Ferrovane.ini in the settings folder (AppFolders).
    static QString filePath();

    // The dock's own file.
    Settings();
    // Another file with the same keys (tests, a plug-in handed a path).
    explicit Settings(QString fileName);

    const QString& fileName() const { return m_file.fileName(); }

    // The key's text; the key's default when it is missing.
    QString text(const SettingKey& key) const;
    // The key's text; defaultValue when it is missing.
    QString text(const SettingKey& key, const QString& defaultValue) const;
    // Decimal text or "0x" hexadecimal; the key's default (or defaultValue) otherwise.
    int integer(const SettingKey& key) const;
    int integer(const SettingKey& key, int defaultValue) const;
    // On exactly "1"; a missing key reads as its default.
    bool flag(const SettingKey& key) const;

    // On failure error receives "Unable to write to <full path>" and the file is unchanged.
    bool setText(const SettingKey& key, const QString& value, QString* error = nullptr);

    static QString sectionOf(const SettingKey& key) { return QString::fromLatin1(key.section); }
    static QString nameOf(const SettingKey& key) { return QString::fromLatin1(key.key); }

private:
    IniFile m_file;
};
