#include "common/IniSectionEraser.h"

#include "common/NarrowCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The section name of a "[name]" line, or a null text for any other line.
QString sectionOf(const QByteArray& line, bool utf8)
{
    const QString text = (utf8 ? QString::fromUtf8(line) : NarrowCodePage::decode(line)).trimmed();
    if (!text.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    const QString name = (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
    return name.isNull() ? QStringLiteral("") : name;
}

} // namespace

bool IniSectionEraser::erase(const QString& fileName, const QString& section, QString* error)
{
    auto fail = [&] {
        if (error)
            *error =
                QStringLiteral("Unable to write to %1").arg(QFileInfo(fileName).absoluteFilePath());
        return false;
    };
    if (!QFileInfo::exists(fileName))
        return true;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail();
    const QByteArray bytes = file.readAll();
    file.close();

    const QByteArray bom("\xEF\xBB\xBF");
    const bool utf8 = bytes.startsWith(bom);
    QByteArray out;
    out.reserve(bytes.size());
    bool skipping = false;
    bool changed = false;
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? bytes.size() : nl + 1;
        QByteArray content = bytes.mid(pos, end - pos);
        const qsizetype skipBom = (pos == 0 && utf8) ? bom.size() : 0;
        const QString name = sectionOf(content.mid(skipBom), utf8);
        if (!name.isNull())
            skipping = name.compare(section, Qt::CaseInsensitive) == 0;
        if (skipping) {
            changed = true;
            if (skipBom)
                out.append(bom);
        } else {
            out.append(content);
        }
        pos = end;
    }
    if (!changed)
        return true;
    QSaveFile save(fileName);
    save.setDirectWriteFallback(false);
    if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
        return fail();
    return true;
}
