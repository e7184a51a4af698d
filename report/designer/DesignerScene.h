#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QStringList>

class DesignerDocument;
class QGraphicsRectItem;
class TfrxComponent;
class TfrxReportPage;
class TfrxView;
class ViewItem;

// One page of the report at true size (report pixels, 96 dpi): the paper, the printable
// area, bands as strips across it and the objects on bands and page. Mouse moves, resizes
// and arrow keys end up in the document as one undoable change each.
class DesignerScene : public QGraphicsScene
{
    Q_OBJECT

public:
    DesignerScene(DesignerDocument& document, QObject* parent = nullptr);

    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index);
    TfrxReportPage* page() const;

    // Builds the items again from the model; selection survives by object name.
    void rebuild();
    // Drops every item while the model is still intact, remembering the selection for the
    // next rebuild (the model is about to be replaced).
    void detach();
    // Items take position and size from the model again.
    void syncItems();

    ViewItem* itemFor(const TfrxView* view) const { return m_items.value(view); }
    TfrxView* selectedView() const;
    QList<TfrxView*> selectedViews() const;
    void select(TfrxView* view);

    // The band under a scene point, else the page; local gets the point in its coordinates.
    TfrxComponent* containerAt(const QPointF& scenePos, QPointF* local) const;
    // Writes moved or resized items into the model as one change; false when none moved.
    bool commitItemGeometry();
    // Moves (or with resize, grows) the selected objects by d pixels as one change.
    void nudgeSelection(const QPointF& d, bool resize);

signals:
    void textDropped(const QString& text, const QPointF& scenePos);
    void deleteRequested();

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void addViews(const QList<TfrxView*>& views, QGraphicsItem* parent);

    DesignerDocument& m_document;
    int m_pageIndex = 0;
    QGraphicsRectItem* m_area = nullptr;
    QHash<const TfrxView*, ViewItem*> m_items;
    QStringList m_detachedSelection;
};
