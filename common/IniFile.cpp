#include "common/IniFile.h"

#include "common/IntegerText.h"

#include "common/FileAccess.h"
#include "common/NarrowCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

// One line of the file as raw bytes: [begin, contentEnd) is the text, [contentEnd, end) its
// line end, so a rewrite can keep every other byte exactly.
struct Line
{
    qsizetype begin = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;
};

struct ParsedFile
{
    QByteArray bytes;
    bool utf8 = false;
    QList<Line> lines;

    QString text(const Line& line) const
    {
        QByteArray raw = bytes.mid(line.begin, line.contentEnd - line.begin);
        if (line.begin == 0 && utf8)
            raw = raw.mid(utf8Bom.size());
        return utf8 ? QString::fromUtf8(raw) : NarrowCodePage::decode(raw);
    }

    QByteArray encode(const QString& text) const
    {
        return utf8 ? text.toUtf8() : NarrowCodePage::encode(text);
    }

    QByteArray lineEnd() const
    {
        for (const Line& line : lines) {
            if (line.end > line.contentEnd)
                return bytes.mid(line.contentEnd, line.end - line.contentEnd);
        }
        return QByteArrayLiteral("\r\n");
    }
};

std::optional<ParsedFile> load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ParsedFile parsed;
    parsed.bytes = file.readAll();
    parsed.utf8 = parsed.bytes.startsWith(utf8Bom);
    qsizetype pos = 0;
    const qsizetype size = parsed.bytes.size();
    while (pos < size) {
        qsizetype nl = parsed.bytes.indexOf('\n', pos);
        Line line;
        line.begin = pos;
        line.end = nl < 0 ? size : nl + 1;
        line.contentEnd = nl < 0 ? size : nl;
        if (line.contentEnd > line.begin && parsed.bytes.at(line.contentEnd - 1) == '\r')
            --line.contentEnd;
        parsed.lines.append(line);
        pos = line.end;
    }
    return parsed;
}

std::optional<QString> sectionName(const QString& text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

struct KeyValue
{
    QString key;
    QString value;
};

std::optional<KeyValue> keyValue(const QString& text)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    KeyValue kv{text.left(eq).trimmed(), text.mid(eq + 1).trimmed()};
    // One pair of quotes around a value is not part of it.
    if (kv.value.size() >= 2 &&
        ((kv.value.startsWith(QLatin1Char('"')) && kv.value.endsWith(QLatin1Char('"'))) ||
         (kv.value.startsWith(QLatin1Char('\'')) && kv.value.endsWith(QLatin1Char('\'')))))
        kv.value = kv.value.mid(1, kv.value.size() - 2);
    return kv;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range of a section's lines (after its header), or nullopt.
struct SectionRange
{
    qsizetype header = -1;
    qsizetype first = 0;
    qsizetype last = 0; // one past
};

std::optional<SectionRange> findSection(const ParsedFile& file, const QString& section)
{
    std::optional<SectionRange> found;
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        const auto name = sectionName(file.text(file.lines.at(i)));
        if (!name)
            continue;
        if (found) {
            found->last = i;
            return found;
        }
        if (sameName(*name, section))
            found = SectionRange{i, i + 1, file.lines.size()};
    }
    return found;
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const auto file = load(m_fileName);
    if (!file)
        return defaultValue;
    const auto range = findSection(*file, section);
    if (!range)
        return defaultValue;
    for (qsizetype i = range->first; i < range->last; ++i) {
        const auto kv = keyValue(file->text(file->lines.at(i)));
        if (kv && sameName(kv->key, key))
            return kv->value.left(MaxValueLength);
    }
    return defaultValue;
}

int IniFile::parseInteger(const QString& text, int defaultValue)
{
    return IntegerText::parseInt(text, IntegerText::ZeroXHex).value_or(defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    return parseInteger(readString(section, key), defaultValue);
}

bool IniFile::readFlag(const QString& section, const QString& key) const
{
    return readString(section, key) == QLatin1String("1");
}

bool IniFile::sectionExists(const QString& section) const
{
    const auto file = load(m_fileName);
    return file && findSection(*file, section).has_value();
}

QStringList IniFile::readSectionKeys(const QString& section) const
{
    QStringList keys;
    const auto file = load(m_fileName);
    if (!file)
        return keys;
    const auto range = findSection(*file, section);
    if (!range)
        return keys;
    for (qsizetype i = range->first; i < range->last; ++i) {
        const auto kv = keyValue(file->text(file->lines.at(i)));
        if (kv && !kv->key.isEmpty())
            keys.append(kv->key);
    }
    return keys;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value,
                          QString* error)
{
    auto fail = [&] {
        if (error)
            *error = QStringLiteral("Unable to write to %1")
                         .arg(QFileInfo(m_fileName).absoluteFilePath());
        return false;
    };
    if (FileAccess::isReadOnly(m_fileName))
        return fail();

    ParsedFile file;
    if (QFileInfo::exists(m_fileName)) {
        auto loaded = load(m_fileName);
        if (!loaded)
            return fail();
        file = std::move(*loaded);
    }
    // A line break inside a value would start new keys or sections in the file.
    QString cleanValue = value;
    cleanValue.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const QByteArray eol = file.lineEnd();
    const QByteArray entry = file.encode(key + QLatin1Char('=') + cleanValue);

    QByteArray out;
    const auto range = findSection(file, section);
    if (range) {
        qsizetype replaceAt = -1;
        qsizetype lastContent = range->header;
        for (qsizetype i = range->first; i < range->last; ++i) {
            const QString text = file.text(file.lines.at(i));
            if (!text.trimmed().isEmpty())
                lastContent = i;
            const auto kv = keyValue(text);
            if (kv && sameName(kv->key, key)) {
                replaceAt = i;
                break;
            }
        }
        if (replaceAt >= 0) {
            const Line& line = file.lines.at(replaceAt);
            out = file.bytes.left(line.begin) + entry + file.bytes.mid(line.contentEnd);
        } else {
            const Line& after = file.lines.at(lastContent);
            QByteArray head = file.bytes.left(after.end);
            if (after.end == after.contentEnd) // last line of the file without a line end
                head += eol;
            out = head + entry + eol + file.bytes.mid(after.end);
        }
    } else {
        out = file.bytes;
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += eol;
        out += file.encode(QLatin1Char('[') + section + QLatin1Char(']')) + eol + entry + eol;
    }

    QSaveFile save(m_fileName);
    save.setDirectWriteFallback(false);
    if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
        return fail();
    return true;
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value, QString* error)
{
    return writeString(section, key, QString::number(value), error);
}
