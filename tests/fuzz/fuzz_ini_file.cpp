// An ini file as the dock finds it in its folder, read and then changed by one key.
#include "common/IniFile.h"
#include "tests/fuzz/FuzzQt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQt::ensureCoreApp();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Ferrovane.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IniFile ini(path);
    for (const QString& section : {QStringLiteral("LocalServer"), QStringLiteral("Report")}) {
        if (!ini.sectionExists(section))
            continue;
        for (const QString& key : ini.readSectionKeys(section)) {
            ini.readString(section, key);
            ini.readInteger(section, key, 0);
            ini.readFlag(section, key);
        }
    }
    ini.writeString(QStringLiteral("LocalServer"), QStringLiteral("PrintPort"),
                    QStringLiteral("19091"));
    ini.readString(QStringLiteral("LocalServer"), QStringLiteral("PrintPort"));
    return 0;
}
