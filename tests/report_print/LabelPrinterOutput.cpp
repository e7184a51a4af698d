#include "LabelPrinterOutput.h"

#include <QList>
#include <QRegularExpression>

#include <vector>

namespace LabelPrinterOutput {

namespace {

QImage toImage(const std::vector<QByteArray>& rows, int bytesPerRow)
{
    QImage image(bytesPerRow * 8, int(rows.size()), QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < int(rows.size()); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < bytesPerRow * 8; ++x) {
            if (uchar(rows[size_t(y)][x / 8]) & (0x80 >> (x % 8)))
                line[x] = 0;
        }
    }
    return image;
}

} // namespace

Label decodeZpl(const QByteArray& data)
{
    Label label;
    static const QRegularExpression head(QStringLiteral("~DG[^,]*,(\\d+),(\\d+),"));
    const QRegularExpressionMatch m = head.match(QString::fromLatin1(data));
    if (!m.hasMatch()) {
        label.error = QStringLiteral("no ~DG graphic");
        return label;
    }
    const int total = m.captured(1).toInt();
    const int bytesPerRow = m.captured(2).toInt();
    if (bytesPerRow <= 0 || total % bytesPerRow != 0 || total > 50'000'000) {
        label.error = QStringLiteral("bad ~DG sizes");
        return label;
    }
    const int rowCount = total / bytesPerRow;
    const int nibblesPerRow = bytesPerRow * 2;
    std::vector<QByteArray> rows;
    QByteArray nibbles; // of the row being read, one hex digit each
    int repeat = 0;
    auto endRow = [&](char fill) {
        while (nibbles.size() < nibblesPerRow)
            nibbles.append(fill);
        rows.push_back(QByteArray::fromHex(nibbles));
        nibbles.clear();
    };
    for (qsizetype i = m.capturedEnd(); i < data.size() && int(rows.size()) < rowCount; ++i) {
        const char c = data[i];
        if (c >= 'G' && c <= 'Y') {
            repeat += c - 'G' + 1;
        } else if (c >= 'g' && c <= 'z') {
            repeat += (c - 'g' + 1) * 20;
        } else if (std::isxdigit(uchar(c))) {
            for (int n = qMax(1, repeat); n > 0 && nibbles.size() < nibblesPerRow; --n)
                nibbles.append(c);
            repeat = 0;
            if (nibbles.size() == nibblesPerRow)
                endRow('0');
        } else if (c == ',' || c == '!') {
            endRow(c == ',' ? '0' : 'F');
        } else if (c == ':') {
            rows.push_back(rows.empty() ? QByteArray(bytesPerRow, 0) : rows.back());
        } else if (c == '^' || c == '~') {
            break; // the next command
        }
    }
    if (int(rows.size()) != rowCount) {
        label.error = QStringLiteral("~DG holds %1 of %2 rows").arg(rows.size()).arg(rowCount);
        return label;
    }
    label.dots = toImage(rows, bytesPerRow);
    static const QRegularExpression width(QStringLiteral("\\^PW(\\d+)"));
    label.pageWidth = width.match(QString::fromLatin1(data)).captured(1).toInt();
    return label;
}

Label decodeEpl(const QByteArray& data)
{
    Label label;
    static const QRegularExpression width(QStringLiteral("(?:^|\\n)q(\\d+)"));
    label.pageWidth = width.match(QString::fromLatin1(data)).captured(1).toInt();
    struct Row
    {
        int x, y;
        QByteArray bits;
    };
    QList<Row> found;
    int bytesPerRow = 0;
    int height = 0;
    static const QRegularExpression gw(QStringLiteral("^GW(\\d+),(\\d+),(\\d+),1$"));
    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            break;
        const QRegularExpressionMatch m = gw.match(QString::fromLatin1(data.mid(at, end - at)));
        at = end + 1;
        if (!m.hasMatch())
            continue;
        const int bytes = m.captured(3).toInt();
        if (bytes <= 0 || bytes > 1000 || at + bytes > data.size()) {
            label.error = QStringLiteral("bad GW row");
            return label;
        }
        found.append({m.captured(1).toInt(), m.captured(2).toInt(), data.mid(at, bytes)});
        bytesPerRow = qMax(bytesPerRow, m.captured(1).toInt() / 8 + bytes);
        height = qMax(height, m.captured(2).toInt() + 1);
        at += bytes;
    }
    if (found.isEmpty() || height > 100000) {
        label.error = QStringLiteral("no GW rows");
        return label;
    }
    std::vector<QByteArray> rows(size_t(height), QByteArray(bytesPerRow, 0));
    for (const Row& row : found) {
        for (int i = 0; i < row.bits.size(); ++i)
            rows[size_t(row.y)][row.x / 8 + i] = char(~uchar(row.bits[i]));
    }
    label.dots = toImage(rows, bytesPerRow);
    return label;
}

} // namespace LabelPrinterOutput
