#include "common/TUString.h"

QString TUString::LeftString(const QString& sStr, const QString& sSubStr)
{
    const qsizetype at = sSubStr.isEmpty() ? -1 : sStr.indexOf(sSubStr);
    return at < 0 ? sStr : sStr.left(at);
}
