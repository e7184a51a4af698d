#include "host/gateway/TTextFiles.h"

#include "common/NarrowCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

bool readAll(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开文件“%1”：%2")
                         .arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    *bytes = file.readAll();
    return true;
}

} // namespace

QString TTextFiles::ToCrLfLines(const QString& text)
{
    QString result;
    result.reserve(text.size() + text.size() / 16);
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        result += QStringView(text).mid(start, i - start);
        result += QLatin1String("\r\n");
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n) {
        result += QStringView(text).mid(start);
        result += QLatin1String("\r\n");
    }
    return result;
}

QString TTextFiles::ReadTextFileUtf8(const QString& path)
{
    QByteArray bytes;
    if (!QFile::exists(path) || !readAll(path, &bytes, nullptr))
        return QString();
    return DecodeTextUtf8(std::move(bytes));
}

QString TTextFiles::DecodeTextUtf8(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return ToCrLfLines(QString::fromUtf8(bytes));
}

bool TTextFiles::ReadPolicyFile(const QString& path, QString* text, QString* error)
{
    QByteArray bytes;
    if (!readAll(path, &bytes, error))
        return false;
    *text = DecodePolicyText(bytes);
    return true;
}

QString TTextFiles::DecodePolicyText(const QByteArray& bytes)
{
    QString decoded;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        decoded = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE);
        decoded = decoder.decode(bytes.mid(2));
    } else {
        decoded = NarrowCodePage::decode(bytes);
    }
    return ToCrLfLines(decoded);
}
