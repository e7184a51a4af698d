#include "host/gateway/TFormText.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool TFormText::Decode(const QByteArray& body, QString* text, QString* error)
{
    QByteArray bytes;
    bytes.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body.at(i);
        const auto code = static_cast<unsigned char>(c);
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            if (i + 1 < body.size() && body.at(i + 1) == '%') {
                bytes.append('%');
                ++i;
                continue;
            }
            const int high = i + 1 < body.size() ? hexValue(body.at(i + 1)) : -1;
            const int low = i + 2 < body.size() ? hexValue(body.at(i + 2)) : -1;
            if (high < 0 || low < 0) {
                if (error) {
                    *error = QStringLiteral("URL编码无效：位置%1的“%2”不是有效的转义序列。")
                                 .arg(i + 1)
                                 .arg(QString::fromLatin1(body.mid(i, 3)));
                }
                return false;
            }
            bytes.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (code < 128) {
            bytes.append(c);
        } else {
            bytes.append(QString(QChar(code)).toUtf8());
        }
    }
    *text = QString::fromUtf8(bytes);
    return true;
}
