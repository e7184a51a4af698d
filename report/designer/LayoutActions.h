#pragma once

#include "report/designer/ArrangeCommands.h"
#include "report/designer/DesignerTools.h"

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointF>

#include <functional>

class DesignerWindow;
class QAction;
class QComboBox;
class QDoubleSpinBox;
class QToolBar;
class TfrxView;

// The commands that lay a label out precisely: drawing tools, selection, arranging, lock,
// rotation, grid and snapping, the printer-dot view, zoom and the clipboard's cut and
// duplicate. Each command that changes the label is one undoable step.
class LayoutActions : public QObject
{
    Q_OBJECT

public:
    enum class Command
    {
        SelectAll,
        AlignLeft,
        AlignRight,
        AlignTop,
        AlignBottom,
        AlignHorizontalCentres,
        AlignVerticalCentres,
        DistributeHorizontally,
        DistributeVertically,
        SameWidth,
        SameHeight,
        SameSize,
        CentreOnLabel,
        BringToFront,
        SendToBack,
        BringForward,
        SendBackward,
        Lock,
        Group,
        Ungroup,
        Rotate,
        Cut,
        Duplicate,
        ShowGrid,
        SnapToGrid,
        SnapToObjects,
        DotView,
        ZoomFit,
        ZoomActual
    };

    LayoutActions(DesignerWindow& window, QToolBar& tools, QToolBar& arrange, QToolBar& viewBar);

    QAction* action(Command command) const { return m_actions.value(command); }
    QAction* toolAction(DesignerTools::Tool tool) const { return m_tools.value(tool); }
    QDoubleSpinBox* gridStepEdit() const { return m_gridStep; }
    QComboBox* dpiEdit() const { return m_dpi; }

    // The label's printable area in page coordinates (what one object aligns to).
    QRectF labelRect() const;
    // Zooms by factor keeping the scene point under viewportPos where it is.
    void zoomAround(double factor, const QPointF& viewportPos);
    void zoomToFit();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* add(QToolBar& bar, Command command, const QString& text,
                 const QKeySequence& shortcut = QKeySequence());
    void trigger(Command command);
    // Runs change over the selected objects as one step (nothing selected: nothing).
    void changeSelection(bool structure,
                         const std::function<void(const QList<TfrxView*>&)>& change);
    void draw(DesignerTools::Tool tool, const QPointF& from, const QPointF& to, bool dragged);
    void rotate(const QList<TfrxView*>& views);
    void updateEnabled();

    DesignerWindow& m_window;
    QHash<Command, QAction*> m_actions;
    QHash<DesignerTools::Tool, QAction*> m_tools;
    QDoubleSpinBox* m_gridStep = nullptr;
    QComboBox* m_dpi = nullptr;
};
