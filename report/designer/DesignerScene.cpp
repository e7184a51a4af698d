#include "report/designer/DesignerScene.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/ObjectLock.h"
#include "report/designer/ViewItem.h"
#include "report/designer/ViewPainter.h"
#include "report/render/PagePainter.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <utility>

DesignerScene::DesignerScene(DesignerDocument& document, QObject* parent)
    : QGraphicsScene(parent), m_document(document)
{
    setBackgroundBrush(QColor(128, 128, 128));
    m_snap.setGrid(QPointF(0, 0), Frx::mmToPx(1));
    connect(this, &QGraphicsScene::selectionChanged, this, &DesignerScene::trackSelectionOrder);
    rebuild();
}

DesignerScene::~DesignerScene()
{
    // The base class removes the items after this class is gone: nobody may hear of it.
    blockSignals(true);
    m_selectionOrder.clear();
    m_items.clear();
    clear();
}

void DesignerScene::setPageIndex(int index)
{
    m_pageIndex = index;
    rebuild();
}

TfrxReportPage* DesignerScene::page() const
{
    const QList<TfrxReportPage*> pages = m_document.report().Pages();
    if (pages.isEmpty())
        return nullptr;
    return pages.at(qBound(0, m_pageIndex, int(pages.size()) - 1));
}

void DesignerScene::detach()
{
    m_detachedSelection.clear();
    for (TfrxView* v : selectedViews())
        m_detachedSelection << v->name();
    m_items.clear();
    m_selectionOrder.clear();
    clear();
    m_area = nullptr;
}

void DesignerScene::rebuild()
{
    QStringList selected = std::exchange(m_detachedSelection, {});
    for (TfrxView* v : selectedViews())
        selected << v->name();
    m_items.clear();
    m_selectionOrder.clear();
    clear();
    m_area = nullptr;
    TfrxReportPage* p = page();
    if (!p)
        return;
    const QSizeF paper = p->paperSizePx();
    auto* paperItem = addRect(QRectF(QPointF(0, 0), paper), QPen(Qt::black, 0), Qt::white);
    paperItem->setZValue(-2);
    m_area = new QGraphicsRectItem(QRectF(QPointF(0, 0), p->printableSizePx()), paperItem);
    m_area->setPos(Frx::mmToPx(p->leftMargin()), Frx::mmToPx(p->topMargin()));
    m_area->setPen(QPen(QColor(180, 180, 180), 0, Qt::DashLine));
    m_snap.setGrid(m_area->scenePos(), m_snap.gridStep());
    for (TfrxBand* band : p->bands()) {
        auto* bandItem = new ViewItem(band, m_area);
        m_items.insert(band, bandItem);
        addViews(band->objects(), bandItem);
    }
    addViews(p->objects(), m_area);
    // Band captions stand in a column left of the paper.
    const double captions = p->bands().isEmpty() ? 0 : ViewPainter::CaptionWidth + 8;
    setSceneRect(QRectF(QPointF(-20 - captions, -20), paper + QSizeF(40 + captions, 40)));
    for (const QString& name : selected) {
        if (auto* v = dynamic_cast<TfrxView*>(m_document.report().FindObject(name)))
            if (ViewItem* item = itemFor(v))
                item->setSelected(true);
    }
    invalidateDots();
    emit rebuilt();
}

void DesignerScene::addViews(const QList<TfrxView*>& views, QGraphicsItem* parent)
{
    for (TfrxView* v : views) {
        if (v->kind() == Frx::Kind::Band)
            continue;
        m_items.insert(v, new ViewItem(v, parent));
    }
}

void DesignerScene::syncItems()
{
    invalidateDots();
    for (ViewItem* item : std::as_const(m_items)) {
        item->syncFromModel();
        item->update();
    }
}

TfrxView* DesignerScene::selectedView() const
{
    const QList<TfrxView*> views = selectedViews();
    return views.size() == 1 ? views.first() : nullptr;
}

QList<TfrxView*> DesignerScene::selectedViews() const
{
    QList<TfrxView*> out;
    for (ViewItem* item : m_selectionOrder)
        out << item->view();
    return out;
}

void DesignerScene::trackSelectionOrder()
{
    const QList<QGraphicsItem*> selected = selectedItems();
    m_selectionOrder.removeIf([&](ViewItem* item) { return !selected.contains(item); });
    for (QGraphicsItem* item : selected) {
        if (item->type() == ViewItem::Type && !m_selectionOrder.contains(item))
            m_selectionOrder << static_cast<ViewItem*>(item);
    }
    selectWholeGroups();
}

QList<ViewItem*> DesignerScene::groupOf(ViewItem* item) const
{
    QList<ViewItem*> out;
    for (const QString& name : m_document.groups().withGroup(item->view()->name())) {
        if (auto* v = dynamic_cast<TfrxView*>(m_document.report().FindObject(name)))
            if (ViewItem* member = itemFor(v))
                out << member;
    }
    if (!out.contains(item))
        out << item;
    return out;
}

void DesignerScene::selectWholeGroups()
{
    if (m_document.groups().isEmpty() || m_selectingGroups)
        return;
    m_selectingGroups = true;
    const QList<ViewItem*> chosen = m_selectionOrder;
    for (ViewItem* item : chosen) {
        for (ViewItem* member : groupOf(item))
            member->setSelected(true);
    }
    m_selectingGroups = false;
}

void DesignerScene::select(TfrxView* view)
{
    clearSelection();
    if (ViewItem* item = itemFor(view)) {
        item->setSelected(true);
        setFocusItem(item);
    }
}

TfrxComponent* DesignerScene::containerAt(const QPointF& scenePos, QPointF* local) const
{
    TfrxReportPage* p = page();
    if (!p || !m_area)
        return nullptr;
    for (ViewItem* item : std::as_const(m_items)) {
        if (item->isBand() && item->sceneBoundingRect().contains(scenePos) &&
            QRectF(QPointF(0, 0), item->size()).contains(item->mapFromScene(scenePos))) {
            *local = item->mapFromScene(scenePos);
            return item->view();
        }
    }
    *local = m_area->mapFromScene(scenePos);
    return p;
}

bool DesignerScene::commitItemGeometry()
{
    struct Move
    {
        TfrxView* view;
        QRectF rect;
        TfrxComponent* target; // new parent, or nullptr to stay
    };
    QList<Move> moves;
    for (ViewItem* item : std::as_const(m_items)) {
        const QRectF m = item->view()->rect();
        QRectF i = item->modelRect();
        if (item->isBand()) {
            // A band's shown width is the page's, not a change of the band.
            i.setWidth(m.width());
            if (i != m)
                moves.append({item->view(), i, nullptr});
            continue;
        }
        if (i == m)
            continue;
        // An object dragged onto another band (or off every band) moves there, as its
        // printed place depends on it.
        QPointF local;
        TfrxComponent* target = i.topLeft() == m.topLeft()
                                    ? nullptr
                                    : containerAt(item->mapToScene(QPointF(0, 0)), &local);
        if (target && target != item->view()->parent())
            moves.append({item->view(), QRectF(local, i.size()), target});
        else
            moves.append({item->view(), i, nullptr});
    }
    if (moves.isEmpty())
        return false;
    const bool reparent =
        std::any_of(moves.begin(), moves.end(), [](const Move& m) { return m.target; });
    m_document.edit(
        reparent ? DesignerDocument::Change::Structure : DesignerDocument::Change::Geometry, [&] {
            for (const Move& m : moves) {
                if (m.target) {
                    TfrxComponent* from = m.view->parent();
                    m.target->addChild(from->takeChild(from->indexOfChild(m.view)));
                }
                m.view->setRect(m.rect);
            }
        });
    return true;
}

void DesignerScene::nudgeSelection(const QPointF& d, bool resize)
{
    const QList<TfrxView*> views = selectedViews();
    if (views.isEmpty())
        return;
    if (std::all_of(views.begin(), views.end(),
                    [](TfrxView* v) { return ObjectLock::isLocked(*v); }))
        return;
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        for (TfrxView* v : views) {
            if (ObjectLock::isLocked(*v))
                continue;
            QRectF r = v->rect();
            if (resize) {
                r.setWidth(qMax(0.0, r.width() + d.x()));
                r.setHeight(qMax(0.0, r.height() + d.y()));
            } else if (v->kind() == Frx::Kind::Band) {
                r.translate(0, d.y());
            } else {
                r.translate(d);
            }
            v->setRect(r);
        }
    });
}

void DesignerScene::keyPressEvent(QKeyEvent* event)
{
    QPointF d;
    switch (event->key()) {
    case Qt::Key_Left:
        d = QPointF(-1, 0);
        break;
    case Qt::Key_Right:
        d = QPointF(1, 0);
        break;
    case Qt::Key_Up:
        d = QPointF(0, -1);
        break;
    case Qt::Key_Down:
        d = QPointF(0, 1);
        break;
    case Qt::Key_Delete:
        emit deleteRequested();
        event->accept();
        return;
    default:
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    if (selectedViews().isEmpty()) {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    // One dot of the label printer; Shift a millimetre. Ctrl changes the size instead.
    const double step =
        event->modifiers() & Qt::ShiftModifier ? Frx::mmToPx(1) : 96.0 / m_printerDpi;
    nudgeSelection(d * step, event->modifiers() & Qt::ControlModifier);
    event->accept();
}

void DesignerScene::drawForeground(QPainter* painter, const QRectF& rect)
{
    TfrxReportPage* p = page();
    if (!p)
        return;
    const QRectF paper(QPointF(0, 0), p->paperSizePx());
    // Made as the dot view is first painted after a change, so no paint shows the designer's
    // own look (band tints, faded hidden objects) in its place.
    if (m_dotView && m_dots.isNull())
        m_dots = printerDots(paper);
    auto* viewport = dynamic_cast<QWidget*>(painter->device());
    const bool onView =
        viewport && std::any_of(views().cbegin(), views().cend(),
                                [viewport](QGraphicsView* v) { return v->viewport() == viewport; });
    if (onView) {
        // Grid and dots change only with the zoom, the scroll position or their settings: a
        // drag paints them from pixels kept for the whole viewport.
        const qreal ratio = viewport->devicePixelRatioF();
        const Overlay key{painter->worldTransform(), viewport->size() * ratio, overlaySettings()};
        const auto layer = [&] {
            QImage image(key.size, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        if (!(key == m_overlayKey) || m_grid.isNull()) {
            m_overlayKey = key;
            m_grid = layer();
            QPainter grid(&m_grid);
            grid.setWorldTransform(key.transform);
            const QRectF all = key.transform.inverted().mapRect(QRectF(viewport->rect()));
            drawGridAndDots(grid, all & paper, false);
            m_overlay = QImage();
        }
        // The dots change while objects are dragged in the dot view; the grid over them
        // does not.
        if (m_dotView && (m_overlay.isNull() || m_overlayDots != m_dots.cacheKey())) {
            m_overlayDots = m_dots.cacheKey();
            m_overlay = layer();
            QPainter overlay(&m_overlay);
            overlay.setWorldTransform(key.transform);
            overlay.drawImage(paper, m_dots);
            overlay.resetTransform();
            overlay.drawImage(QPointF(0, 0), m_grid);
        }
        painter->save();
        painter->resetTransform();
        painter->drawImage(QPointF(0, 0), m_dotView ? m_overlay : m_grid);
        painter->restore();
    } else {
        drawGridAndDots(*painter, rect & paper, true);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(QColor(230, 0, 140), 0));
    for (const QLineF& guide : std::as_const(m_guides))
        painter->drawLine(guide);
    if (m_drag.mode == Drag::Mode::Draw) {
        painter->setPen(QPen(QColor(0, 120, 215), 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        if (m_tool == DesignerTools::Tool::Line)
            painter->drawLine(m_drag.press, m_drag.current);
        else
            painter->drawRect(QRectF(m_drag.press, m_drag.current).normalized());
    }
    painter->restore();
}

QList<double> DesignerScene::overlaySettings() const
{
    return {m_dotView ? 1.0 : 0.0,     m_printerDpi,
            m_gridVisible ? 1.0 : 0.0, m_snap.gridStep(),
            m_snap.gridOrigin().x(),   m_snap.gridOrigin().y()};
}

void DesignerScene::drawGridAndDots(QPainter& painter, const QRectF& visible, bool withDots)
{
    if (visible.isEmpty())
        return;
    TfrxReportPage* p = page();
    const QRectF paper(QPointF(0, 0), p->paperSizePx());
    const double pixel = 1.0 / qMax(1e-6, painter.worldTransform().m11());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (withDots && m_dotView && !m_dots.isNull())
        painter.drawImage(paper, m_dots);
    const auto drawGrid = [&](double step, const QPointF& origin, const QColor& color) {
        // Lines closer than four screen pixels would grey the label over.
        while (step / pixel < 4)
            step *= 5;
        QList<QLineF> lines;
        for (double x = m_snap.gridValue(visible.left(), origin.x()); x <= visible.right();
             x += step) {
            if (x >= visible.left())
                lines << QLineF(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
        }
        for (double y = m_snap.gridValue(visible.top(), origin.y()); y <= visible.bottom();
             y += step) {
            if (y >= visible.top())
                lines << QLineF(QPointF(visible.left(), y), QPointF(visible.right(), y));
        }
        painter.setPen(QPen(color, 0));
        painter.drawLines(lines);
    };
    if (m_dotView)
        drawGrid(96.0 / m_printerDpi, QPointF(0, 0), QColor(255, 140, 0, 70));
    else if (m_gridVisible && m_snap.gridStep() > 0)
        drawGrid(m_snap.gridStep(), m_snap.gridOrigin(), QColor(0, 90, 200, 40));
    painter.restore();
}

void DesignerScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    event->setAccepted(event->mimeData()->hasText());
}

void DesignerScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    event->setAccepted(event->mimeData()->hasText());
}

void DesignerScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit textDropped(event->mimeData()->text(), event->scenePos());
}

QList<ViewItem*> DesignerScene::objectItems() const
{
    QList<ViewItem*> out;
    TfrxReportPage* p = page();
    if (!p)
        return out;
    const auto add = [&](const QList<TfrxView*>& views) {
        for (TfrxView* v : views) {
            if (v->kind() == Frx::Kind::Band)
                continue;
            if (ViewItem* item = itemFor(v))
                out << item;
        }
    };
    for (TfrxBand* band : p->bands())
        add(band->objects());
    add(p->objects());
    return out;
}

void DesignerScene::selectAll()
{
    clearSelection();
    for (ViewItem* item : objectItems())
        item->setSelected(true);
}

void DesignerScene::selectNext(bool backwards)
{
    const QList<ViewItem*> items = objectItems();
    if (items.isEmpty())
        return;
    const QList<TfrxView*> selected = selectedViews();
    int index = -1;
    if (!selected.isEmpty()) {
        const ViewItem* current = itemFor(backwards ? selected.first() : selected.last());
        index = int(items.indexOf(const_cast<ViewItem*>(current)));
    }
    const int count = int(items.size());
    index =
        index < 0 ? (backwards ? count - 1 : 0) : (index + (backwards ? -1 : 1) + count) % count;
    select(items.at(index)->view());
}

void DesignerScene::setGridVisible(bool on)
{
    m_gridVisible = on;
    update();
}

void DesignerScene::setPrinterDpi(double dpi)
{
    m_printerDpi = qBound(50.0, dpi, 1200.0);
    invalidateDots();
}

void DesignerScene::setDotView(bool on)
{
    m_dotView = on;
    m_dots = QImage();
    update();
}

void DesignerScene::invalidateDots()
{
    m_dotsBeneathDrag = QImage();
    if (!m_dotView)
        return;
    m_dots = QImage();
    update();
}

double DesignerScene::screenPixel() const
{
    const QList<QGraphicsView*> all = views();
    const double zoom = all.isEmpty() ? 1.0 : all.first()->transform().m11();
    return zoom > 0 ? 1.0 / zoom : 1.0;
}

void DesignerScene::setTool(DesignerTools::Tool tool)
{
    if (m_tool == tool)
        return;
    m_tool = tool;
    for (QGraphicsView* v : views())
        v->viewport()->setCursor(tool == DesignerTools::Tool::Select ? Qt::ArrowCursor
                                                                     : Qt::CrossCursor);
    emit toolChanged(tool);
}

QPointF DesignerScene::paperOrigin() const
{
    return QPointF(0, 0);
}

ViewItem* DesignerScene::objectAt(const QPointF& scenePos) const
{
    for (QGraphicsItem* item : items(scenePos)) {
        if (item->type() == ViewItem::Type)
            return static_cast<ViewItem*>(item);
    }
    return nullptr;
}

void DesignerScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_drag = Drag();
    if (event->button() != Qt::LeftButton) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    const QPointF pos = event->scenePos();
    const bool free = event->modifiers() & Qt::AltModifier;
    const double tolerance = 5 * screenPixel();
    if (m_tool != DesignerTools::Tool::Select) {
        QList<QRectF> boxes;
        for (ViewItem* item : objectItems())
            boxes << item->sceneBox();
        m_snap.setTargets(boxes, QRectF(QPointF(0, 0), page() ? page()->paperSizePx() : QSizeF()));
        m_drag.mode = Drag::Mode::Draw;
        m_drag.press = pos + m_snap.snapPoint(pos, tolerance, free).delta;
        m_drag.current = m_drag.press;
        event->accept();
        return;
    }
    // Handles first: they reach beyond their object and over its neighbours.
    for (QGraphicsItem* gi : items(pos)) {
        if (gi->type() != ViewItem::Type)
            continue;
        auto* item = static_cast<ViewItem*>(gi);
        const int handle = item->handleAt(item->mapFromScene(pos));
        if (handle < 0)
            continue;
        m_drag.mode = Drag::Mode::Resize;
        m_drag.press = pos;
        m_drag.item = item;
        m_drag.handle = handle;
        m_drag.pressRect = item->modelRect();
        for (const auto& h : item->handles()) {
            if (h.first == handle)
                m_drag.current = item->mapToScene(h.second);
        }
        QList<QRectF> boxes;
        for (ViewItem* other : objectItems()) {
            if (other != item)
                boxes << other->sceneBox();
        }
        m_snap.setTargets(boxes, QRectF(QPointF(0, 0), page()->paperSizePx()));
        event->accept();
        return;
    }
    ViewItem* hit = objectAt(pos);
    if (!hit) {
        // Empty space: the view starts its rubber band.
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // A group comes and goes as one.
        const bool on = !hit->isSelected();
        m_selectingGroups = true;
        for (ViewItem* member : groupOf(hit))
            member->setSelected(on);
        m_selectingGroups = false;
        event->accept();
        return;
    }
    if (!hit->isSelected()) {
        clearSelection();
        hit->setSelected(true);
    }
    setFocusItem(hit);
    m_drag.mode = Drag::Mode::Pending;
    m_drag.press = pos;
    event->accept();
}

void DesignerScene::startMove()
{
    const QList<QGraphicsItem*> selected = selectedItems();
    QList<ViewItem*> moving;
    for (QGraphicsItem* gi : selected) {
        if (gi->type() != ViewItem::Type)
            continue;
        auto* item = static_cast<ViewItem*>(gi);
        // Objects of a moved band go along with it.
        if (item->isLocked() || (item->parentItem() && item->parentItem()->isSelected()))
            continue;
        moving << item;
    }
    m_drag.starts.clear();
    m_drag.bounds = QRectF();
    for (ViewItem* item : moving) {
        m_drag.starts.append({item, item->pos()});
        m_drag.bounds |= item->isBand() ? item->mapRectToScene(QRectF(QPointF(0, 0), item->size()))
                                        : item->sceneBox();
    }
    QList<QRectF> boxes;
    for (ViewItem* other : objectItems()) {
        if (!moving.contains(other) &&
            !moving.contains(dynamic_cast<ViewItem*>(other->parentItem())))
            boxes << other->sceneBox();
    }
    m_snap.setTargets(boxes, QRectF(QPointF(0, 0), page() ? page()->paperSizePx() : QSizeF()));
    m_drag.mode = Drag::Mode::Move;
}

void DesignerScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF pos = event->scenePos();
    emit pointerMoved(pos - paperOrigin());
    const bool free = event->modifiers() & Qt::AltModifier;
    switch (m_drag.mode) {
    case Drag::Mode::None:
        QGraphicsScene::mouseMoveEvent(event);
        return;
    case Drag::Mode::Pending:
        // A click that trembles is no move.
        if (QLineF(m_drag.press, pos).length() < DesignerTools::ClickDistance * screenPixel())
            break;
        startMove();
        [[fallthrough]];
    case Drag::Mode::Move:
        dragMove(pos, free);
        break;
    case Drag::Mode::Resize:
        dragResize(pos, free, event->modifiers() & Qt::ShiftModifier);
        break;
    case Drag::Mode::Draw: {
        QPointF to = pos + m_snap.snapPoint(pos, 5 * screenPixel(), free).delta;
        if (m_tool == DesignerTools::Tool::Line && (event->modifiers() & Qt::ShiftModifier)) {
            // Shift keeps lines level, upright or at 45 degrees.
            QLineF line(m_drag.press, to);
            line.setAngle(qRound(line.angle() / 45) * 45);
            to = line.p2();
        }
        m_drag.current = to;
        showGeometry(QRectF(m_drag.press, to));
        update();
        break;
    }
    }
    event->accept();
}

void DesignerScene::dragMove(const QPointF& scenePos, bool free)
{
    const SnapEngine::Result r =
        m_snap.snapMove(m_drag.bounds, scenePos - m_drag.press, 5 * screenPixel(), free);
    for (const auto& [item, start] : std::as_const(m_drag.starts))
        item->setPos(start + r.delta);
    dragDots(); // the dots follow what is dragged
    setGuides(r.guides);
    showGeometry(m_drag.bounds.translated(r.delta));
}

void DesignerScene::dragResize(const QPointF& scenePos, bool free, bool keepAspect)
{
    ViewItem* item = m_drag.item;
    const SnapEngine::Result snapped = m_snap.snapPoint(scenePos, 5 * screenPixel(), free);
    // Snapped, the handle goes where the pointer landed; unsnapped, it follows the pointer.
    const bool onTarget = !free && (m_snap.gridSnap() || !snapped.guides.isEmpty());
    const QPointF d =
        onTarget ? scenePos + snapped.delta - m_drag.current : scenePos - m_drag.press;
    QRectF r = m_drag.pressRect;
    switch (m_drag.handle) {
    case ViewItem::LineStart:
    case ViewItem::LineEnd: {
        QLineF line(r.topLeft(), r.bottomRight());
        if (m_drag.handle == ViewItem::LineStart)
            line.setP1(line.p1() + d);
        else
            line.setP2(line.p2() + d);
        if (keepAspect) {
            QLineF turned =
                m_drag.handle == ViewItem::LineStart ? QLineF(line.p2(), line.p1()) : line;
            turned.setAngle(qRound(turned.angle() / 45) * 45);
            line = m_drag.handle == ViewItem::LineStart ? QLineF(turned.p2(), turned.p1()) : turned;
        }
        r = QRectF(line.p1(), line.p2()); // not normalised: the line keeps its direction
        break;
    }
    case ViewItem::BandBottom:
        r.setHeight(qMax(0.0, r.height() + d.y()));
        break;
    default: {
        const int h = m_drag.handle;
        const bool left =
            h == ViewItem::TopLeft || h == ViewItem::Left || h == ViewItem::BottomLeft;
        const bool right =
            h == ViewItem::TopRight || h == ViewItem::Right || h == ViewItem::BottomRight;
        const bool top = h == ViewItem::TopLeft || h == ViewItem::Top || h == ViewItem::TopRight;
        const bool bottom =
            h == ViewItem::BottomLeft || h == ViewItem::Bottom || h == ViewItem::BottomRight;
        if (left)
            r.setLeft(r.left() + d.x());
        if (right)
            r.setRight(r.right() + d.x());
        if (top)
            r.setTop(r.top() + d.y());
        if (bottom)
            r.setBottom(r.bottom() + d.y());
        const bool corner = (left || right) && (top || bottom);
        const auto* picture = item->view()->kind() == Frx::Kind::Picture
                                  ? static_cast<const TfrxPictureView*>(item->view())
                                  : nullptr;
        const QSizeF was = m_drag.pressRect.size();
        if (corner && (keepAspect || (picture && picture->keepAspectRatio())) && was.width() > 0 &&
            was.height() > 0) {
            const double scale =
                qMax(qAbs(r.width()) / was.width(), qAbs(r.height()) / was.height());
            const QSizeF size = was * scale;
            // The opposite corner stays where it was.
            const QPointF anchor(left ? m_drag.pressRect.right() : m_drag.pressRect.left(),
                                 top ? m_drag.pressRect.bottom() : m_drag.pressRect.top());
            r = QRectF(QPointF(left ? anchor.x() - size.width() : anchor.x(),
                               top ? anchor.y() - size.height() : anchor.y()),
                       size);
        }
        r = r.normalized();
        r.setSize(r.size().expandedTo(QSizeF(2, 2)));
        break;
    }
    }
    item->setModelRect(r);
    dragDots();
    setGuides(snapped.guides);
    const QPointF offset = item->scenePos() - item->pos();
    showGeometry(r.normalized().translated(offset));
}

void DesignerScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const Drag drag = std::exchange(m_drag, Drag());
    setGuides({});
    if (drag.mode == Drag::Mode::Draw) {
        const DesignerTools::Tool tool = m_tool;
        const bool dragged = QLineF(drag.press, drag.current).length() >=
                             DesignerTools::ClickDistance * screenPixel();
        setTool(DesignerTools::Tool::Select);
        update();
        emit drawRequested(tool, drag.press, drag.current, dragged);
        event->accept();
        return;
    }
    QGraphicsScene::mouseReleaseEvent(event);
    if (drag.mode == Drag::Mode::Move || drag.mode == Drag::Mode::Resize)
        commitItemGeometry();
    invalidateDots();
}

namespace {
// Each dot black or white as a thermal head prints it.
void threshold(QImage& dots, const QRect& area)
{
    const QRect r = area & dots.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(dots.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            line[x] = qGray(line[x]) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
}
} // namespace

QList<QRect> DesignerScene::drawLooks(QImage& dots, const QList<ViewItem*>& items) const
{
    const double scale = m_printerDpi / 96.0;
    QList<QRect> touched;
    QPainter painter(&dots);
    painter.scale(scale, scale);
    for (ViewItem* item : items) {
        const PreparedObject* look = item->look();
        if (!look || !item->view()->visible())
            continue;
        painter.save();
        painter.translate(item->scenePos());
        PagePainter::paintObject(painter, *look);
        painter.restore();
        const QRectF box = item->mapRectToScene(item->boundingRect());
        touched << QRectF(box.topLeft() * scale, box.size() * scale)
                       .toAlignedRect()
                       .adjusted(-1, -1, 1, 1);
    }
    return touched;
}

QImage DesignerScene::printerDots(const QRectF& paper, const QList<ViewItem*>& leaveOut) const
{
    // The label as the printer gets it: only the objects that print, drawn by the output's
    // painter at the printer's resolution; shown enlarged, one square a dot. Band tints, the
    // paper's edge, the margins and the selection are the designer's own and stay out.
    const double scale = m_printerDpi / 96.0;
    QImage dots(qMax(1, qCeil(paper.width() * scale)), qMax(1, qCeil(paper.height() * scale)),
                QImage::Format_RGB32);
    dots.fill(Qt::white);
    QList<ViewItem*> items = objectItems();
    items.removeIf([&](ViewItem* item) { return leaveOut.contains(item); });
    drawLooks(dots, items);
    threshold(dots, dots.rect());
    return dots;
}

QList<ViewItem*> DesignerScene::draggedObjects() const
{
    QList<ViewItem*> moving;
    if (m_drag.mode == Drag::Mode::Resize && m_drag.item)
        moving << m_drag.item;
    for (const auto& start : m_drag.starts)
        moving << start.first;
    QList<ViewItem*> out;
    for (ViewItem* item : objectItems()) {
        // Objects of a dragged band go along with it.
        for (QGraphicsItem* i = item; i; i = i->parentItem()) {
            if (i->type() == ViewItem::Type && moving.contains(static_cast<ViewItem*>(i))) {
                out << item;
                break;
            }
        }
    }
    return out;
}

void DesignerScene::dragDots()
{
    TfrxReportPage* p = page();
    if (!m_dotView || !p)
        return;
    // What stays put is drawn once per drag; each move draws only the dragged objects
    // over it.
    const QList<ViewItem*> dragged = draggedObjects();
    if (m_dotsBeneathDrag.isNull())
        m_dotsBeneathDrag = printerDots(QRectF(QPointF(0, 0), p->paperSizePx()), dragged);
    m_dots = m_dotsBeneathDrag.copy();
    for (const QRect& area : drawLooks(m_dots, dragged))
        threshold(m_dots, area);
    update();
}

void DesignerScene::setGuides(const QList<QLineF>& guides)
{
    if (guides == m_guides)
        return;
    m_guides = guides;
    update();
}

void DesignerScene::showGeometry(const QRectF& sceneBox)
{
    emit geometryShown(sceneBox.translated(-paperOrigin()));
}
