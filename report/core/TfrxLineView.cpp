#include "report/core/TfrxLineView.h"

TfrxLineView::TfrxLineView(const QString& className) : TfrxView(className) {}

Frx::LineKind TfrxLineView::lineKind() const
{
    if (height() == 0)
        return Frx::LineKind::Horizontal;
    if (width() == 0)
        return Frx::LineKind::Vertical;
    return Frx::LineKind::Diagonal;
}

QLineF TfrxLineView::line() const
{
    return QLineF(left(), top(), left() + width(), top() + height());
}
