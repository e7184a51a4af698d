#include "updater/TEntryPath.h"

#include <QRegularExpression>

namespace {

bool isAbsolute(const QString& path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return path.startsWith(QLatin1Char('/')) || drive.match(path).hasMatch();
}

QStringList pieces(QString path)
{
    // Packages made on Windows may separate folders with a backslash.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList out;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (!part.isEmpty() && part != QLatin1String("."))
            out.append(part);
    }
    return out;
}

} // namespace

bool TEntryPath::Split(const QString& name, QStringList* parts, QString* error)
{
    QString normalised = name;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("更新包含有无名称的条目");
        return false;
    }
    if (isAbsolute(normalised)) {
        if (error)
            *error = QStringLiteral("更新包条目 %1 是绝对路径，已拒绝").arg(name);
        return false;
    }
    const QStringList found = pieces(normalised);
    if (found.contains(QLatin1String(".."))) {
        if (error)
            *error = QStringLiteral("更新包条目 %1 指向程序目录之外，已拒绝").arg(name);
        return false;
    }
    *parts = found;
    return true;
}

bool TEntryPath::ResolveLinkTarget(const QStringList& entryParts, const QString& target,
                                   QStringList* resolved, QString* error)
{
    const QString entry = entryParts.join(QLatin1Char('/'));
    if (target.isEmpty() ||
        isAbsolute(QString(target).replace(QLatin1Char('\\'), QLatin1Char('/')))) {
        if (error)
            *error =
                QStringLiteral("更新包条目 %1 是指向 %2 的符号链接，已拒绝").arg(entry, target);
        return false;
    }
    QStringList out = entryParts.mid(0, entryParts.size() - 1);
    for (const QString& part : pieces(target)) {
        if (part != QLatin1String("..")) {
            out.append(part);
        } else if (out.isEmpty()) {
            if (error)
                *error =
                    QStringLiteral("更新包条目 %1 是指向程序目录之外的符号链接，已拒绝").arg(entry);
            return false;
        } else {
            out.removeLast();
        }
    }
    *resolved = out;
    return true;
}
