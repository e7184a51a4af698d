#include "tools/demoserver/LabelStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <map>

namespace {

// Saved formats come back from the designer, so only their head is read for the listing.
constexpr qint64 MaxHeadBytes = 64 * 1024;
constexpr qint64 MaxSampleBytes = 1024 * 1024;

QString descriptionOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(file.read(MaxHeadBytes));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.attributes()
                .value(QLatin1String("ReportOptions.Description.Text"))
                .toString();
    }
    return QString();
}

QByteArray sampleOf(const QString& path)
{
    QFile file(path);
    if (file.size() > MaxSampleBytes || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

LabelStore::LabelStore(const QString& labelsDir, const QString& storeDir)
    : m_labelsDir(labelsDir), m_storeDir(storeDir)
{
}

bool LabelStore::isValidName(const QString& name)
{
    if (name.isEmpty() || name.size() > 100 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            return false;
    }
    return true;
}

QString LabelStore::findFormat(const QString& labelId) const
{
    for (const QString& dir : {m_storeDir, m_labelsDir}) {
        const QString path = dir + QLatin1Char('/') + labelId + QStringLiteral(".fr3");
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

bool LabelStore::load(const QString& labelId, QString* format, int* copies, QString* error) const
{
    if (!isValidName(labelId)) {
        *error = QStringLiteral("标签编号无效：%1").arg(labelId);
        return false;
    }
    std::lock_guard lock(m_mutex);
    format->clear();
    *copies = 1;
    const QString path = findFormat(labelId);
    if (path.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("标签格式无法读取：%1").arg(file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    *format = QString::fromUtf8(bytes);

    QFile copiesFile(path.left(path.size() - 4) + QStringLiteral(".copies"));
    if (copiesFile.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int n = QString::fromLatin1(copiesFile.readAll()).trimmed().toInt(&ok);
        if (ok)
            *copies = n;
    }
    return true;
}

bool LabelStore::save(const QString& labelId, const QString& version, const QString& format,
                      QString* error)
{
    if (!isValidName(labelId)) {
        *error = QStringLiteral("标签编号无效：%1").arg(labelId);
        return false;
    }
    std::lock_guard lock(m_mutex);
    const QString base = m_storeDir + QLatin1Char('/') + labelId;
    QSaveFile file(base + QStringLiteral(".fr3"));
    if (!file.open(QIODevice::WriteOnly) || file.write(format.toUtf8()) < 0 || !file.commit()) {
        *error = QStringLiteral("标签格式无法保存：%1").arg(file.errorString());
        return false;
    }
    QSaveFile versionFile(base + QStringLiteral(".version"));
    if (!versionFile.open(QIODevice::WriteOnly) || versionFile.write(version.toUtf8()) < 0 ||
        !versionFile.commit()) {
        *error = QStringLiteral("版本无法保存：%1").arg(versionFile.errorString());
        return false;
    }
    return true;
}

QList<LabelStore::Entry> LabelStore::list() const
{
    std::lock_guard lock(m_mutex);
    std::map<QString, QString> formats; // labelId -> path; the store wins as in load()
    for (const QString& dir : {m_labelsDir, m_storeDir}) {
        if (dir.isEmpty())
            continue;
        const QFileInfoList files =
            QDir(dir).entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
        for (const QFileInfo& info : files) {
            if (isValidName(info.completeBaseName()))
                formats[info.completeBaseName()] = info.filePath();
        }
    }
    QList<Entry> entries;
    for (const auto& [labelId, path] : formats) {
        entries.append(
            {labelId, descriptionOf(path),
             sampleOf(m_labelsDir + QLatin1Char('/') + labelId + QStringLiteral(".sample.json"))});
    }
    return entries;
}
