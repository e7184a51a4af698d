#include "report/designer/ObjectLock.h"

#include "report/core/TfrxView.h"

#include <QStringList>

namespace {
const QString Key = QStringLiteral("Restrictions");
const QStringList& restrictionNames()
{
    static const QStringList names = {QStringLiteral("rfDontModify"), QStringLiteral("rfDontSize"),
                                      QStringLiteral("rfDontMove"), QStringLiteral("rfDontDelete"),
                                      QStringLiteral("rfDontEdit")};
    return names;
}
constexpr int DontSize = 2;
constexpr int DontMove = 4;
constexpr int DontDelete = 8;
} // namespace

bool ObjectLock::isLocked(const TfrxView& view)
{
    return view.bitsProp(Key, restrictionNames()) & DontMove;
}

void ObjectLock::setLocked(TfrxView& view, bool locked)
{
    int bits = view.bitsProp(Key, restrictionNames());
    bits = locked ? bits | DontMove | DontSize : bits & ~(DontMove | DontSize);
    if (bits)
        view.setIntProp(Key, bits);
    else
        view.removeProp(Key);
}

bool ObjectLock::isDeletable(const TfrxView& view)
{
    return !(view.bitsProp(Key, restrictionNames()) & DontDelete);
}
