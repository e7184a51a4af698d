#include "report/designer/DesignerScene.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/ViewItem.h"
#include "report/designer/ViewPainter.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <utility>

DesignerScene::DesignerScene(DesignerDocument& document, QObject* parent)
    : QGraphicsScene(parent), m_document(document)
{
    setBackgroundBrush(QColor(128, 128, 128));
    rebuild();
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
    clear();
    m_area = nullptr;
}

void DesignerScene::rebuild()
{
    QStringList selected = std::exchange(m_detachedSelection, {});
    for (TfrxView* v : selectedViews())
        selected << v->name();
    m_items.clear();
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
    for (QGraphicsItem* item : selectedItems()) {
        if (item->type() == ViewItem::Type)
            out << static_cast<ViewItem*>(item)->view();
    }
    return out;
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
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        for (TfrxView* v : views) {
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

void DesignerScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    commitItemGeometry();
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
    nudgeSelection(d, event->modifiers() & Qt::ShiftModifier);
    event->accept();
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
