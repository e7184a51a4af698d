#include "tests/updater/FolderListing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QStringList FolderListing::of(const QString& folder)
{
    QStringList out;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = base.relativeFilePath(path);
        if (info.isSymLink()) {
            out.append(name + QStringLiteral("->") + info.symLinkTarget());
        } else if (info.isDir()) {
            out.append(name + QLatin1Char('/'));
        } else {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Md5);
            if (file.open(QIODevice::ReadOnly))
                hash.addData(&file);
            out.append(QStringLiteral("%1=%2:%3")
                           .arg(name)
                           .arg(info.size())
                           .arg(QString::fromLatin1(hash.result().toHex())));
        }
    }
    out.sort();
    return out;
}
