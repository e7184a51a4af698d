#pragma once

#include "report/designer/DesignerTools.h"
#include "report/designer/SnapEngine.h"

#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QTransform>

class DesignerDocument;
class QGraphicsRectItem;
class TfrxComponent;
class TfrxReportPage;
class TfrxView;
class ViewItem;

// One page of the report at true size (report pixels, 96 dpi): the paper, the printable
// area, bands as strips across it and the objects on bands and page. Mouse moves, resizes
// and arrow keys end up in the document as one undoable change each. Dragged objects snap
// to other objects, the label's centre and the grid (Alt: freely); the armed drawing tool
// draws new objects at the pointer.
class DesignerScene : public QGraphicsScene
{
    Q_OBJECT

public:
    DesignerScene(DesignerDocument& document, QObject* parent = nullptr);
    ~DesignerScene() override;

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
    // In the order they were selected: the first is the reference of align and same size.
    QList<TfrxView*> selectedViews() const;
    void select(TfrxView* view);

    // The band under a scene point, else the page; local gets the point in its coordinates.
    TfrxComponent* containerAt(const QPointF& scenePos, QPointF* local) const;
    // Writes moved or resized items into the model as one change; false when none moved.
    bool commitItemGeometry();
    // Moves (or with resize, grows) the selected objects by d pixels as one change.
    void nudgeSelection(const QPointF& d, bool resize);
    // Every object of the page (not the bands), in drawing order.
    QList<ViewItem*> objectItems() const;
    void selectAll();
    // Selects the next (or previous) object after the selected one.
    void selectNext(bool backwards);

    SnapEngine& snap() { return m_snap; }
    bool gridVisible() const { return m_gridVisible; }
    void setGridVisible(bool on);
    // Resolution of the label printer: arrow keys move by one of its dots, and the dot view
    // shows them.
    double printerDpi() const { return m_printerDpi; }
    void setPrinterDpi(double dpi);
    bool dotView() const { return m_dotView; }
    void setDotView(bool on);
    // Scene pixels of one screen pixel (the view's zoom), for snapping distances.
    double screenPixel() const;

    DesignerTools::Tool tool() const { return m_tool; }
    void setTool(DesignerTools::Tool tool);

signals:
    void textDropped(const QString& text, const QPointF& scenePos);
    void deleteRequested();
    // A drawing ended: from the press to the release point (equal for a click), in scene
    // coordinates; the tool is back to Select afterwards.
    void drawRequested(DesignerTools::Tool tool, const QPointF& from, const QPointF& to,
                       bool dragged);
    void toolChanged(DesignerTools::Tool tool);
    // The items were built anew from the model.
    void rebuilt();
    // What is dragged, resized or drawn: its box in report pixels of the paper.
    void geometryShown(const QRectF& box);
    void pointerMoved(const QPointF& paperPos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void addViews(const QList<TfrxView*>& views, QGraphicsItem* parent);
    void trackSelectionOrder();
    // Selecting one member of a group selects the others.
    void selectWholeGroups();
    QList<ViewItem*> groupOf(ViewItem* item) const;
    ViewItem* objectAt(const QPointF& scenePos) const;
    void startMove();
    void dragMove(const QPointF& scenePos, bool free);
    void dragResize(const QPointF& scenePos, bool free, bool keepAspect);
    void setGuides(const QList<QLineF>& guides);
    void showGeometry(const QRectF& sceneBox);
    QPointF paperOrigin() const;
    // The printed objects at the printer's dots, all but leaveOut.
    QImage printerDots(const QRectF& paper, const QList<ViewItem*>& leaveOut = {}) const;
    // Paints the objects' looks onto dots; returns, per object, the dots it may have touched.
    QList<QRect> drawLooks(QImage& dots, const QList<ViewItem*>& items) const;
    // Objects moved or resized by the drag, those on a dragged band included.
    QList<ViewItem*> draggedObjects() const;
    // The dot view's dots with the dragged objects where they are now.
    void dragDots();
    // The grid (or the dots with their grid) over the visible part of the paper.
    void drawGridAndDots(QPainter& painter, const QRectF& visible, bool withDots);
    // What the grid and dots look like, apart from the view's zoom and scroll position.
    QList<double> overlaySettings() const;
    // The dot view is drawn again at the next paint.
    void invalidateDots();

    struct Drag
    {
        enum class Mode
        {
            None,
            Pending, // pressed on an object, not yet moved far enough to move it
            Move,
            Resize,
            Draw
        };
        Mode mode = Mode::None;
        QPointF press;
        ViewItem* item = nullptr; // resized item
        int handle = -1;
        QRectF pressRect;  // the resized item's model box
        QRectF pressDrawn; // its drawn box in scene coordinates
        QList<QPair<ViewItem*, QPointF>> starts;
        QRectF bounds; // moved items' drawn boxes in scene coordinates
        QPointF current;
    };

    DesignerDocument& m_document;
    int m_pageIndex = 0;
    QGraphicsRectItem* m_area = nullptr;
    QHash<const TfrxView*, ViewItem*> m_items;
    QStringList m_detachedSelection;
    QList<ViewItem*> m_selectionOrder;
    bool m_selectingGroups = false;
    SnapEngine m_snap;
    Drag m_drag;
    QList<QLineF> m_guides;
    bool m_gridVisible = true;
    double m_printerDpi = 203;
    bool m_dotView = false;
    QImage m_dots;
    QImage m_dotsBeneathDrag; // the dots of what a drag leaves in place
    // Grid and dots as the view shows them, kept while zoom, scroll and settings stay.
    struct Overlay
    {
        QTransform transform;
        QSize size;
        QList<double> settings;
        bool operator==(const Overlay&) const = default;
    };
    Overlay m_overlayKey;
    QImage m_grid;    // the grid alone
    QImage m_overlay; // dot view: the dots with the grid over them
    qint64 m_overlayDots = 0;
    DesignerTools::Tool m_tool = DesignerTools::Tool::Select;
};
