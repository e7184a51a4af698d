#include "host/update/TVersionText.h"

int TVersionText::Compare(const QString& a, const QString& b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool TVersionText::IsNewer(const QString& listVersion, const QString& localVersion)
{
    return Compare(listVersion, QStringLiteral("0.0")) > 0 &&
           Compare(listVersion, localVersion) > 0;
}
