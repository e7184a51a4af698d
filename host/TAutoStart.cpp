#include "host/TAutoStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

const QString TAutoStart::EntryName = QStringLiteral("Orvane打印服务");

namespace {

// Exec quoting of desktop entries: the whole path in double quotes; a quote, backquote,
// dollar or backslash gets a backslash, which the entry's string escaping doubles again.
QString quotedExec(const QString& program)
{
    QString escaped;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\\\");
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString execOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec")) &&
                 line.mid(4).trimmed().startsWith(QLatin1Char('=')))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return QString();
}

} // namespace

QString TAutoStart::EntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + EntryName + QStringLiteral(".desktop");
}

bool TAutoStart::IsOn()
{
    return !execOf(EntryPath()).isEmpty();
}

bool TAutoStart::SetOn(const QString& program, QString* error)
{
    const QString path = EntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("无法创建文件夹%1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(EntryName, quotedExec(program));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入%1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool TAutoStart::SetOff(QString* error)
{
    const QString path = EntryPath();
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = QStringLiteral("无法删除%1：%2").arg(path, file.errorString());
    return false;
}
