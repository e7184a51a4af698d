#include "report/core/TfrxShapeView.h"

TfrxShapeView::TfrxShapeView(const QString& className) : TfrxView(className) {}

const QStringList& TfrxShapeView::shapeNames()
{
    static const QStringList names = {
        QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"),
        QStringLiteral("skEllipse"),   QStringLiteral("skTriangle"),
        QStringLiteral("skDiamond"),   QStringLiteral("skDiagonal1"),
        QStringLiteral("skDiagonal2")};
    return names;
}

Frx::ShapeKind TfrxShapeView::shapeKind() const
{
    return Frx::ShapeKind(enumProp(QStringLiteral("Shape"), shapeNames(), 0));
}

void TfrxShapeView::setShapeKind(Frx::ShapeKind k)
{
    setEnumProp(QStringLiteral("Shape"), shapeNames(), int(k));
}
