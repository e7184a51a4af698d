#include "tests/support/ErrorLogRecords.h"

#include "common/NarrowCodePage.h"
#include "tests/support/TestFiles.h"

#include <QRegularExpression>

ErrorLogRecords::List ErrorLogRecords::read(const QString& path)
{
    const QString text = NarrowCodePage::decode(TestFiles::read(path));
    // The reason line is written as "原因：\r" followed by the text, so it ends at the blank line.
    static const QRegularExpression record(
        QStringLiteral("时间：[^\\r]*\\r\\n位置：([^\\r]*)\\r\\n原因：\\r(.*?)\\r\\n\\r\\n"),
        QRegularExpression::DotMatchesEverythingOption);
    List out;
    for (auto it = record.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out.append({match.captured(1), match.captured(2)});
    }
    return out;
}
