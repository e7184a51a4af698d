#include "report/designer/DesignerTools.h"

#include "report/core/FrxTypes.h"

QString DesignerTools::caption(Tool tool)
{
    switch (tool) {
    case Tool::Select:
        return QStringLiteral("选择");
    case Tool::Text:
        return QStringLiteral("文本");
    case Tool::Barcode:
        return QStringLiteral("条码");
    case Tool::Line:
        return QStringLiteral("线条");
    case Tool::Rectangle:
        return QStringLiteral("矩形");
    case Tool::RoundRectangle:
        return QStringLiteral("圆角矩形");
    case Tool::Ellipse:
        return QStringLiteral("椭圆");
    }
    return QString();
}

QSizeF DesignerTools::defaultSize(Tool tool)
{
    switch (tool) {
    case Tool::Text:
        return QSizeF(Frx::mmToPx(25), Frx::mmToPx(5));
    case Tool::Barcode:
        return QSizeF(Frx::mmToPx(30), Frx::mmToPx(12));
    case Tool::Line:
        return QSizeF(Frx::mmToPx(25), 0);
    case Tool::Rectangle:
    case Tool::RoundRectangle:
    case Tool::Ellipse:
        return QSizeF(Frx::mmToPx(20), Frx::mmToPx(12));
    case Tool::Select:
        break;
    }
    return QSizeF();
}
