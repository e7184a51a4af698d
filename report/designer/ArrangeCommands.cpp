#include "report/designer/ArrangeCommands.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxView.h"
#include "report/designer/ObjectLock.h"

#include <QHash>

#include <algorithm>

namespace {
QPointF parentOffset(const TfrxView& view)
{
    if (auto* band = dynamic_cast<const TfrxBand*>(view.parent()))
        return QPointF(0, band->top());
    return QPointF(0, 0);
}
} // namespace

QRectF ArrangeCommands::pageBox(const TfrxView& view)
{
    return view.rect().normalized().translated(parentOffset(view));
}

bool ArrangeCommands::movable(const TfrxView& view)
{
    return view.kind() != Frx::Kind::Band && !ObjectLock::isLocked(view);
}

void ArrangeCommands::moveTo(TfrxView& view, const QPointF& pageTopLeft)
{
    const QPointF by = pageTopLeft - pageBox(view).topLeft();
    view.setRect(view.rect().translated(by));
}

void ArrangeCommands::align(const QList<TfrxView*>& views, Align how, const QRectF& label)
{
    if (views.isEmpty())
        return;
    const QRectF ref = views.size() == 1 ? label : pageBox(*views.first());
    for (TfrxView* v : views) {
        if (!movable(*v) || (views.size() > 1 && v == views.first()))
            continue;
        const QRectF box = pageBox(*v);
        QPointF at = box.topLeft();
        switch (how) {
        case Align::Left:
            at.setX(ref.left());
            break;
        case Align::Right:
            at.setX(ref.right() - box.width());
            break;
        case Align::Top:
            at.setY(ref.top());
            break;
        case Align::Bottom:
            at.setY(ref.bottom() - box.height());
            break;
        case Align::HorizontalCentre:
            at.setX(ref.center().x() - box.width() / 2);
            break;
        case Align::VerticalCentre:
            at.setY(ref.center().y() - box.height() / 2);
            break;
        }
        moveTo(*v, at);
    }
}

void ArrangeCommands::distribute(const QList<TfrxView*>& views, Qt::Orientation orientation)
{
    QList<TfrxView*> sorted;
    for (TfrxView* v : views) {
        if (v->kind() != Frx::Kind::Band)
            sorted << v;
    }
    if (sorted.size() < 3)
        return;
    const bool across = orientation == Qt::Horizontal;
    const auto start = [&](const TfrxView* v) {
        const QRectF b = pageBox(*v);
        return across ? b.left() : b.top();
    };
    const auto extent = [&](const TfrxView* v) {
        const QRectF b = pageBox(*v);
        return across ? b.width() : b.height();
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const TfrxView* a, const TfrxView* b) { return start(a) < start(b); });
    double used = 0;
    for (const TfrxView* v : sorted)
        used += extent(v);
    const double first = start(sorted.first());
    const double last = start(sorted.last()) + extent(sorted.last());
    const double gap = (last - first - used) / double(sorted.size() - 1);
    double at = first;
    for (TfrxView* v : sorted) {
        if (v != sorted.first() && v != sorted.last() && movable(*v)) {
            const QRectF b = pageBox(*v);
            moveTo(*v, across ? QPointF(at, b.top()) : QPointF(b.left(), at));
        }
        at += extent(v) + gap;
    }
}

void ArrangeCommands::sameSize(const QList<TfrxView*>& views, Size size)
{
    if (views.size() < 2)
        return;
    const QRectF ref = views.first()->rect();
    for (TfrxView* v : views) {
        if (v == views.first() || !movable(*v))
            continue;
        QRectF r = v->rect();
        if (size != Size::Height)
            r.setWidth(ref.width());
        if (size != Size::Width)
            r.setHeight(ref.height());
        v->setRect(r);
    }
}

void ArrangeCommands::centreOnLabel(const QList<TfrxView*>& views, const QRectF& label)
{
    QRectF all;
    for (const TfrxView* v : views) {
        if (movable(*v))
            all |= pageBox(*v);
    }
    if (all.isNull())
        return;
    const QPointF by = label.center() - all.center();
    for (TfrxView* v : views) {
        if (movable(*v))
            v->setRect(v->rect().translated(by));
    }
}

void ArrangeCommands::reorder(const QList<TfrxView*>& views, Order order)
{
    // Front and one step forward go from the topmost down, so the moved keep their own order.
    QList<TfrxView*> sorted = views;
    const auto index = [](const TfrxView* v) { return v->parent()->indexOfChild(v); };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const TfrxView* a, const TfrxView* b) { return index(a) < index(b); });
    const bool up = order == Order::Front || order == Order::Forward;
    if (up)
        std::reverse(sorted.begin(), sorted.end());
    QHash<const TfrxComponent*, int> placedIn;
    for (TfrxView* v : sorted) {
        if (v->kind() == Frx::Kind::Band || !v->parent())
            continue;
        TfrxComponent* parent = v->parent();
        const int from = parent->indexOfChild(v);
        const int count = parent->childCount();
        int& placed = placedIn[parent];
        int to = from;
        switch (order) {
        case Order::Front:
            to = count - 1 - placed;
            break;
        case Order::Back:
            to = placed;
            break;
        case Order::Forward:
            to = qMin(count - 1, from + 1);
            break;
        case Order::Backward:
            to = qMax(0, from - 1);
            break;
        }
        ++placed;
        if (to == from)
            continue;
        parent->insertChild(to, parent->takeChild(from));
    }
}
