/*
 * Creates the designer's drawing tools, arrange commands and view controls, and carries them out.
 * Toolbar buttons and key-only actions all lead to trigger, which changes the selected objects
 * through changeSelection and the document, or adjusts the scene, its snapping or the zoom.
 * Drawing takes another path: the scene reports a finished gesture and draw inserts an object of
 * that size. After a command, a selection change or a history change, updateEnabled brings the
 * buttons back in line with the selection.
 */
#include "report/designer/LayoutActions.h"

#include "report/core/TfrxBarCodeView.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReportPage.h"
#include "report/core/TfrxShapeView.h"
#include "report/designer/BarcodeKinds.h"
#include "report/designer/BarcodeTypeChooser.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/ObjectLock.h"
#include "report/designer/ViewItem.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Order matters here: controls get their starting values before their signals are connected, and
// updateEnabled runs last because it needs the actions of all the bars and of the key-only
// commands.
LayoutActions::LayoutActions(DesignerWindow& window, QToolBar& tools, QToolBar& arrange,
                             QToolBar& viewBar)
    : QObject(&window), m_window(window)
{
    DesignerScene* scene = window.scene();
    auto* toolGroup = new QActionGroup(this);
    for (int i = 0; i < DesignerTools::Count; ++i) {
        const auto tool = DesignerTools::Tool(i);
        QAction* a = tools.addAction(DesignerTools::caption(tool));
        a->setCheckable(true);
        a->setChecked(tool == DesignerTools::Tool::Select);
        toolGroup->addAction(a);
        connect(a, &QAction::triggered, this, [scene, tool] { scene->setTool(tool); });
        m_tools.insert(tool, a);
    }
    // The scene may change its tool without a click on the toolbar. setChecked does not emit
    // triggered, so this does not lead back into setTool.
    connect(scene, &DesignerScene::toolChanged, this,
            [this](DesignerTools::Tool tool) { m_tools.value(tool)->setChecked(true); });
    connect(scene, &DesignerScene::drawRequested, this, &LayoutActions::draw);

    add(arrange, Command::AlignLeft, QStringLiteral("左对齐"));
    add(arrange, Command::AlignHorizontalCentres, QStringLiteral("水平居中"));
    add(arrange, Command::AlignRight, QStringLiteral("右对齐"));
    add(arrange, Command::AlignTop, QStringLiteral("顶对齐"));
    add(arrange, Command::AlignVerticalCentres, QStringLiteral("垂直居中"));
    add(arrange, Command::AlignBottom, QStringLiteral("底对齐"));
    arrange.addSeparator();
    add(arrange, Command::DistributeHorizontally, QStringLiteral("水平分布"));
    add(arrange, Command::DistributeVertically, QStringLiteral("垂直分布"));
    add(arrange, Command::SameWidth, QStringLiteral("同宽"));
    add(arrange, Command::SameHeight, QStringLiteral("同高"));
    add(arrange, Command::SameSize, QStringLiteral("同大小"));
    add(arrange, Command::CentreOnLabel, QStringLiteral("标签居中"));
    arrange.addSeparator();
    add(arrange, Command::BringToFront, QStringLiteral("置于顶层"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight));
    add(arrange, Command::SendToBack, QStringLiteral("置于底层"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft));
    add(arrange, Command::BringForward, QStringLiteral("上移一层"),
        QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    add(arrange, Command::SendBackward, QStringLiteral("下移一层"),
        QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    add(arrange, Command::Lock, QStringLiteral("锁定"), QKeySequence(Qt::CTRL | Qt::Key_L))
        ->setCheckable(true);
    add(arrange, Command::Group, QStringLiteral("组合"), QKeySequence(Qt::CTRL | Qt::Key_G));
    add(arrange, Command::Ungroup, QStringLiteral("取消组合"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    add(arrange, Command::Rotate, QStringLiteral("旋转90°"), QKeySequence(Qt::CTRL | Qt::Key_R));
    // How the label is seen and placed on: a row of its own, so none of it hides behind the
    // arrange bar's overflow.
    add(viewBar, Command::ShowGrid, QStringLiteral("网格"))->setCheckable(true);
    add(viewBar, Command::SnapToGrid, QStringLiteral("吸附网格"))->setCheckable(true);
    add(viewBar, Command::SnapToObjects, QStringLiteral("吸附对象"))->setCheckable(true);
    m_gridStep = new QDoubleSpinBox(&viewBar);
    m_gridStep->setRange(0.1, 20);
    m_gridStep->setDecimals(1);
    m_gridStep->setSingleStep(0.5);
    m_gridStep->setSuffix(QStringLiteral(" mm"));
    m_gridStep->setValue(Frx::pxToMm(scene->snap().gridStep()));
    m_gridStep->setToolTip(QStringLiteral("网格间距"));
    viewBar.addWidget(m_gridStep);
    // The spin box holds millimetres and the scene works in pixels. Only the step changes; the
    // grid origin is passed back as it was.
    connect(m_gridStep, &QDoubleSpinBox::valueChanged, this, [scene](double mm) {
        scene->snap().setGrid(scene->snap().gridOrigin(), Frx::mmToPx(mm));
        scene->update();
    });
    add(viewBar, Command::DotView, QStringLiteral("打印点"))->setCheckable(true);
    m_dpi = new QComboBox(&viewBar);
    for (int dpi : {203, 300, 600})
        m_dpi->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    m_dpi->setToolTip(QStringLiteral("标签打印机分辨率"));
    viewBar.addWidget(m_dpi);
    // Connected once the list is filled, since adding the first entry already changes the current
    // index and would call setPrinterDpi while the bar is being built.
    connect(m_dpi, &QComboBox::currentIndexChanged, this,
            [this, scene](int index) { scene->setPrinterDpi(m_dpi->itemData(index).toDouble()); });
    viewBar.addSeparator();
    add(viewBar, Command::ZoomFit, QStringLiteral("适合窗口"));
    add(viewBar, Command::ZoomActual, QStringLiteral("1:1"));

    // Takes the state from the scene rather than assuming a default. Setting it in code does not
    // emit triggered, so no command runs.
    action(Command::ShowGrid)->setChecked(scene->gridVisible());
    action(Command::SnapToGrid)->setChecked(scene->snap().gridSnap());
    action(Command::SnapToObjects)->setChecked(scene->snap().objectSnap());

    // Commands reached by keys only.
    QGraphicsView* view = window.pageView();
    // These actions are entered in m_actions like the toolbar ones, because updateEnabled also
    // switches Cut and Duplicate on and off.
    const auto keyOnly = [&](Command command, const QKeySequence& keys) {
        auto* a = new QAction(&window);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        window.addAction(a);
        connect(a, &QAction::triggered, this, [this, command] { trigger(command); });
        m_actions.insert(command, a);
    };
    keyOnly(Command::SelectAll, QKeySequence::SelectAll);
    keyOnly(Command::Cut, QKeySequence::Cut);
    keyOnly(Command::Duplicate, QKeySequence(Qt::CTRL | Qt::Key_D));
    // Tab steps through the objects while the page has the focus; in the panels it moves
    // between fields as usual.
    for (bool backwards : {false, true}) {
        // Qt reports Shift+Tab as Backtab, hence the separate key for stepping backwards. The
        // shortcut context includes child widgets so that it also works with the focus inside the
        // view.
        auto* a = new QAction(view);
        a->setShortcut(backwards ? QKeySequence(Qt::SHIFT | Qt::Key_Backtab)
                                 : QKeySequence(Qt::Key_Tab));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        view->addAction(a);
        connect(a, &QAction::triggered, this, [scene, backwards] { scene->selectNext(backwards); });
    }
    // Wheel events of a graphics view arrive at its viewport, so the filter has to sit there
    // rather than on the view.
    view->viewport()->installEventFilter(this);
    connect(view, &QGraphicsView::rubberBandChanged, this, [scene] {
        // The rubber band chooses objects; bands are chosen by their caption.
        for (QGraphicsItem* item : scene->selectedItems()) {
            // The type check makes the static_cast valid, as the selection may hold other kinds of
            // graphics items. selectedItems returns a list of its own, so deselecting during the
            // loop does not disturb it.
            if (item->type() == ViewItem::Type && static_cast<ViewItem*>(item)->isBand())
                item->setSelected(false);
        }
    });
    connect(scene, &DesignerScene::geometryShown, this, [this](const QRectF& box) {
        m_window.statusBar()->showMessage(QStringLiteral("X %1  Y %2  宽 %3  高 %4 mm")
                                              .arg(Frx::pxToMm(box.left()), 0, 'f', 2)
                                              .arg(Frx::pxToMm(box.top()), 0, 'f', 2)
                                              .arg(Frx::pxToMm(box.width()), 0, 'f', 2)
                                              .arg(Frx::pxToMm(box.height()), 0, 'f', 2));
    });
    // Undo and redo can change locks and groups without touching the selection, so the history is
    // watched as well.
    connect(scene, &QGraphicsScene::selectionChanged, this, &LayoutActions::updateEnabled);
    connect(&window.document(), &DesignerDocument::historyChanged, this,
            &LayoutActions::updateEnabled);
    updateEnabled();
}

// The caller may still adjust the returned action, for example make it checkable. An empty
// shortcut leaves it without one.
QAction* LayoutActions::add(QToolBar& bar, Command command, const QString& text,
                            const QKeySequence& shortcut)
{
    QAction* a = bar.addAction(text);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    connect(a, &QAction::triggered, this, [this, command] { trigger(command); });
    m_actions.insert(command, a);
    return a;
}

// The printable area with its origin at 0,0, used as the reference for aligning and centring.
// Without a page the rectangle is null.
QRectF LayoutActions::labelRect() const
{
    TfrxReportPage* page = m_window.scene()->page();
    return page ? QRectF(QPointF(0, 0), page->printableSizePx()) : QRectF();
}

// Runs a change on the selected objects as one document edit. Bands are left out, and if nothing
// else is selected no edit is made. The callback refers to local variables, so it has to run
// before edit returns. structure is true for commands that alter the stacking order and false for
// those that alter the objects themselves.
void LayoutActions::changeSelection(bool structure,
                                    const std::function<void(const QList<TfrxView*>&)>& change)
{
    QList<TfrxView*> views;
    for (TfrxView* v : m_window.scene()->selectedViews()) {
        if (v->kind() != Frx::Kind::Band)
            views << v;
    }
    if (views.isEmpty())
        return;
    m_window.document().edit(structure ? DesignerDocument::Change::Structure
                                       : DesignerDocument::Change::Geometry,
                             [&] { change(views); });
}

// The three helpers bind a mode to changeSelection so that the cases stay short. Every case ends
// in break rather than return, so updateEnabled runs after each command.
void LayoutActions::trigger(Command command)
{
    using A = ArrangeCommands;
    DesignerScene* scene = m_window.scene();
    const QRectF label = labelRect();
    const auto align = [&](A::Align how) {
        changeSelection(false, [&](const QList<TfrxView*>& v) { A::align(v, how, label); });
    };
    const auto size = [&](A::Size how) {
        changeSelection(false, [&](const QList<TfrxView*>& v) { A::sameSize(v, how); });
    };
    const auto order = [&](A::Order how) {
        changeSelection(true, [&](const QList<TfrxView*>& v) { A::reorder(v, how); });
    };
    switch (command) {
    case Command::SelectAll:
        scene->selectAll();
        break;
    case Command::AlignLeft:
        align(A::Align::Left);
        break;
    case Command::AlignRight:
        align(A::Align::Right);
        break;
    case Command::AlignTop:
        align(A::Align::Top);
        break;
    case Command::AlignBottom:
        align(A::Align::Bottom);
        break;
    case Command::AlignHorizontalCentres:
        align(A::Align::HorizontalCentre);
        break;
    case Command::AlignVerticalCentres:
        align(A::Align::VerticalCentre);
        break;
    case Command::DistributeHorizontally:
        changeSelection(false, [](const QList<TfrxView*>& v) { A::distribute(v, Qt::Horizontal); });
        break;
    case Command::DistributeVertically:
        changeSelection(false, [](const QList<TfrxView*>& v) { A::distribute(v, Qt::Vertical); });
        break;
    case Command::SameWidth:
        size(A::Size::Width);
        break;
    case Command::SameHeight:
        size(A::Size::Height);
        break;
    case Command::SameSize:
        size(A::Size::Both);
        break;
    case Command::CentreOnLabel:
        changeSelection(false, [&](const QList<TfrxView*>& v) { A::centreOnLabel(v, label); });
        break;
    case Command::BringToFront:
        order(A::Order::Front);
        break;
    case Command::SendToBack:
        order(A::Order::Back);
        break;
    case Command::BringForward:
        order(A::Order::Forward);
        break;
    case Command::SendBackward:
        order(A::Order::Backward);
        break;
    case Command::Lock:
        changeSelection(false, [](const QList<TfrxView*>& views) {
            // One unlocked object is enough to lock all of them. With one locked and one free
            // object, the first use locks both and the next unlocks both. The button's own checked
            // state is not consulted, and updateEnabled corrects it afterwards.
            const bool lock = std::any_of(views.begin(), views.end(),
                                          [](TfrxView* v) { return !ObjectLock::isLocked(*v); });
            for (TfrxView* v : views)
                ObjectLock::setLocked(*v, lock);
        });
        scene->update();
        break;
    case Command::Group:
    case Command::Ungroup: {
        QStringList names;
        for (TfrxView* v : scene->selectedViews()) {
            if (v->kind() != Frx::Kind::Band)
                names << v->name();
        }
        // Works on a copy first, to learn whether grouping changes anything. Only then is the copy
        // stored inside an edit, so a command without effect makes no edit.
        ObjectGroups groups = m_window.document().groups();
        const bool changed =
            command == Command::Group ? !groups.group(names).isEmpty() : groups.ungroup(names);
        if (changed)
            m_window.document().edit(DesignerDocument::Change::Session,
                                     [&] { m_window.document().groups() = groups; });
        break;
    }
    case Command::Rotate:
        changeSelection(false, [this](const QList<TfrxView*>& v) { rotate(v); });
        break;
    case Command::Cut:
        // Copying has to come first, as deleting removes the objects that are to be copied.
        m_window.copySelection();
        m_window.deleteSelection();
        break;
    case Command::Duplicate:
        m_window.duplicateSelection();
        break;
    case Command::ShowGrid:
        // Qt flips a checkable action before it emits triggered, so isChecked is already the new
        // state here. The same goes for the snapping and dot view cases below.
        scene->setGridVisible(action(command)->isChecked());
        break;
    case Command::SnapToGrid:
        scene->snap().setGridSnap(action(command)->isChecked());
        break;
    case Command::SnapToObjects:
        scene->snap().setObjectSnap(action(command)->isChecked());
        break;
    case Command::DotView:
        scene->setDotView(action(command)->isChecked());
        break;
    case Command::ZoomFit:
        zoomToFit();
        break;
    case Command::ZoomActual:
        m_window.setZoom(1.0);
        break;
    }
    updateEnabled();
}

// Turns texts, barcodes and pictures by a quarter. Other kinds and locked objects in the same
// selection are skipped without a message.
void LayoutActions::rotate(const QList<TfrxView*>& views)
{
    for (TfrxView* v : views) {
        const Frx::Kind kind = v->kind();
        if ((kind != Frx::Kind::Memo && kind != Frx::Kind::BarCode &&
             kind != Frx::Kind::Barcode2D && kind != Frx::Kind::Picture) ||
            ObjectLock::isLocked(*v))
            continue;
        // Keeps the angle within 0 to 359 even when the stored one is negative: -180 + 90 = -90,
        // and adding 360 gives 270. From 270 the sum is 360, which becomes 0 and is stored by
        // removing the property.
        const int degrees = ((v->intProp(QStringLiteral("Rotation")) + 90) % 360 + 360) % 360;
        if (degrees)
            v->setIntProp(QStringLiteral("Rotation"), degrees);
        else
            v->removeProp(QStringLiteral("Rotation"));
        // The box turns about its centre with the content.
        const QRectF r = v->rect();
        // A box of 100 × 20 at 100,100 has its centre at 150,110, so it becomes 20 × 100 at
        // 140,60.
        QRectF turned(0, 0, r.height(), r.width());
        turned.moveCenter(r.center());
        v->setRect(turned);
    }
}

// from and to are scene positions. An object inserted by a plain click gets the tool's default
// size, and one that was dragged gets the size of the drag.
void LayoutActions::draw(DesignerTools::Tool tool, const QPointF& from, const QPointF& to,
                         bool dragged)
{
    using Kind = DesignerWindow::ObjectKind;
    // Shape is the starting value because the rectangle, round rectangle and ellipse tools all
    // insert a shape. Which of them it becomes is set further down.
    Kind kind = Kind::Shape;
    switch (tool) {
    case DesignerTools::Tool::Select:
        return;
    case DesignerTools::Tool::Text:
        kind = Kind::Memo;
        break;
    case DesignerTools::Tool::Barcode:
        kind = Kind::BarCode;
        break;
    case DesignerTools::Tool::Line:
        kind = Kind::Line;
        break;
    default:
        break;
    }
    QPointF local;
    // Finds what the new object will belong to and fills local with the start point in that
    // container's coordinates. Where there is no container, nothing is drawn.
    TfrxComponent* container = m_window.scene()->containerAt(from, &local);
    if (!container)
        return;
    QRectF box;
    // A dragged line is not normalized, so its direction survives: from 10,10 to 50,0 gives a
    // width of 40 and a height of -10. Other boxes are normalized and then moved into the
    // container. With from at 100,80, to at 140,60 and local at 20,30, the scene box 100,60 of 40
    // × 20 shifts by -80,-50 to 20,10.
    if (!dragged)
        box = QRectF(local, DesignerTools::defaultSize(tool));
    else if (tool == DesignerTools::Tool::Line)
        box = QRectF(local, QSizeF(to.x() - from.x(), to.y() - from.y()));
    else
        box = QRectF(from, to).normalized().translated(local - from);
    TfrxView* added = nullptr;
    if (tool == DesignerTools::Tool::Barcode) {
        // The kind first, as the insert command asks; a 2D symbol clicked in keeps its
        // square.
        const QString barType = BarcodeTypeChooser::choose(&m_window, QStringLiteral("bcCode128"));
        // An empty type means that none was chosen, and nothing has been inserted yet at this
        // point.
        if (barType.isEmpty())
            return;
        added = m_window.insertBarcode(barType, container, box.topLeft());
        const BarcodeKinds::Kind* chosen = BarcodeKinds::find(barType);
        // Takes over the size the insertion gave the symbol, so that setRect below does not
        // stretch it to the tool's default. A dragged box is still used as drawn.
        if (added && !dragged && chosen && chosen->twoD)
            box = added->rect();
    } else {
        added = m_window.insertObject(kind, container, box.topLeft());
    }
    if (!added)
        return;
    // The insert calls receive only a position, so the size, the shape kind and the line's
    // direction are filled in here.
    m_window.document().amend(DesignerDocument::Change::Geometry, [&] {
        added->setRect(box);
        if (auto* shape = dynamic_cast<TfrxShapeView*>(added)) {
            shape->setShapeKind(tool == DesignerTools::Tool::Ellipse ? Frx::ShapeKind::Ellipse
                                : tool == DesignerTools::Tool::RoundRectangle
                                    ? Frx::ShapeKind::RoundRectangle
                                    : Frx::ShapeKind::Rectangle);
        }
        // Only a line that runs in both directions is marked diagonal. One of 40 × 0 is horizontal
        // and loses the property, while 40 × -10 gets it.
        if (tool == DesignerTools::Tool::Line) {
            if (box.width() != 0 && box.height() != 0)
                added->setBoolProp(QStringLiteral("Diagonal"), true);
            else
                added->removeProp(QStringLiteral("Diagonal"));
        }
    });
}

// The scene point under the pointer has to be looked up before setZoom, because the mapping
// changes with the zoom.
void LayoutActions::zoomAround(double factor, const QPointF& viewportPos)
{
    QGraphicsView* view = m_window.pageView();
    const QPointF scenePos = view->mapToScene(viewportPos.toPoint());
    m_window.setZoom(factor);
    // Scroll so the point under the pointer stays there.
    const QPointF now = view->mapFromScene(scenePos);
    // If the point was at x 200 in the viewport and lands at 250 after zooming, the view scrolls
    // 50 further to bring it back. The scroll bars stop at their ends, so near the edge of the
    // scene the point may still move.
    const QPointF by = now - viewportPos;
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + qRound(by.x()));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + qRound(by.y()));
}

void LayoutActions::zoomToFit()
{
    TfrxReportPage* page = m_window.scene()->page();
    if (!page)
        return;
    // The whole scene: the paper with the band captions beside it.
    const QSizeF paper = m_window.scene()->sceneRect().size();
    const QSize room = m_window.pageView()->viewport()->size();
    // The smaller ratio wins, so that both sides fit. A scene of 400 × 600 in a viewport of 800 ×
    // 600 allows 2.0 across but 1.0 down, and the zoom becomes 1.0.
    const double factor = qMin(room.width() / paper.width(), room.height() / paper.height());
    m_window.setZoom(factor);
}

// Handles the wheel with Ctrl held as zoom and passes everything else on, so plain scrolling keeps
// working.
bool LayoutActions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A usual wheel notch is 120, so 240 makes two steps and multiplies the zoom by 1.25 ×
            // 1.25 = 1.5625. Turning the other way gives negative steps and divides. A delta below
            // 120 makes no step and goes on to the view.
            const int steps = wheel->angleDelta().y() / 120;
            if (steps != 0) {
                zoomAround(m_window.zoom() * std::pow(1.25, steps), wheel->position());
                // Ends the event here, otherwise the view would scroll as well.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Leaves bands out just as changeSelection does, so a command is not offered for a selection on
// which it would do nothing.
void LayoutActions::updateEnabled()
{
    QList<TfrxView*> views;
    for (TfrxView* v : m_window.scene()->selectedViews()) {
        if (v->kind() != Frx::Kind::Band)
            views << v;
    }
    const int n = int(views.size());
    for (Command c :
         {Command::AlignLeft, Command::AlignRight, Command::AlignTop, Command::AlignBottom,
          Command::AlignHorizontalCentres, Command::AlignVerticalCentres, Command::CentreOnLabel,
          Command::BringToFront, Command::SendToBack, Command::BringForward, Command::SendBackward,
          Command::Lock, Command::Rotate, Command::Cut, Command::Duplicate})
        action(c)->setEnabled(n > 0);
    // Matching sizes or grouping takes at least two objects.
    for (Command c : {Command::SameWidth, Command::SameHeight, Command::SameSize, Command::Group})
        action(c)->setEnabled(n > 1);
    const ObjectGroups& groups = m_window.document().groups();
    // One selected object that shares a group with another is enough to offer ungrouping.
    action(Command::Ungroup)->setEnabled(std::any_of(views.begin(), views.end(), [&](TfrxView* v) {
        return groups.withGroup(v->name()).size() > 1;
    }));
    // With two objects there is no middle one to place, so distributing starts at three.
    action(Command::DistributeHorizontally)->setEnabled(n > 2);
    action(Command::DistributeVertically)->setEnabled(n > 2);
    // Checked only when all selected objects are locked, so a mixed selection shows as unlocked
    // and the next use locks it. The test for n is needed because all_of is true for an empty
    // list.
    action(Command::Lock)
        ->setChecked(n > 0 && std::all_of(views.begin(), views.end(),
                                          [](TfrxView* v) { return ObjectLock::isLocked(*v); }));
}
