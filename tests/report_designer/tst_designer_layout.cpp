// Laying a label out precisely: drawing, handles, selection, arranging, snapping, nudging,
// rotation, zoom and the clipboard, each through real mouse and key events, and each result
// printed where the designer showed it.
#include "common/ui/TUAppUi.h"
#include "report/core/TfrxLineView.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/core/TfrxShapeView.h"
#include "report/designer/BarcodeTypeChooser.h"
#include "report/designer/ColorCombo.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/LayoutActions.h"
#include "report/designer/ObjectListPanel.h"
#include "report/designer/ObjectLock.h"
#include "report/designer/PropertyPanel.h"
#include "report/designer/TfrxDesigner.h"
#include "report/designer/ViewItem.h"
#include "report/render/PagePainter.h"
#include "report/render/ReportEngine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {
const QString Fixture = QStringLiteral(FERROVANE_TEST_DATA_DIR "/layout.fr3");

double mm(double v)
{
    return Frx::mmToPx(v);
}

QRectF mmRect(double x, double y, double w, double h)
{
    return QRectF(mm(x), mm(y), mm(w), mm(h));
}

bool near(const QRectF& a, const QRectF& b, double tolerance = 0.01)
{
    return qAbs(a.left() - b.left()) <= tolerance && qAbs(a.top() - b.top()) <= tolerance &&
           qAbs(a.width() - b.width()) <= tolerance && qAbs(a.height() - b.height()) <= tolerance;
}

QString describe(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3 x %4) mm")
        .arg(Frx::pxToMm(r.left()), 0, 'f', 3)
        .arg(Frx::pxToMm(r.top()), 0, 'f', 3)
        .arg(Frx::pxToMm(r.width()), 0, 'f', 3)
        .arg(Frx::pxToMm(r.height()), 0, 'f', 3);
}

// Pixels that differ between two pictures of the same size.
QRect difference(const QImage& a, const QImage& b)
{
    QRect r;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
        }
    }
    return r;
}

QRect ink(const QImage& image)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                r |= QRect(x, y, 1, 1);
        }
    }
    return r;
}

using Expected = QHash<QString, QRectF>;
} // namespace

class TstDesignerLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void drawing_data();
    void drawing();
    void handles_data();
    void handles();
    void selection_data();
    void selection();
    void coveredFromSelection();
    void arrange_data();
    void arrange();
    void zOrder();
    void lock();
    void lockStored_data();
    void lockStored();
    void noDelete();
    void groups_data();
    void groups();
    void snapping_data();
    void snapping();
    void nudge_data();
    void nudge();
    void rotate90();
    void rotatePicture_data();
    void rotatePicture();
    void zoom();
    void clipboardBetweenDesigners();
    void undoOfMultiObjectAlign();
    void multiEdit();
    void textFlags();
    void shrinkToFit_data();
    void shrinkToFit();
    void ellipseWithFill();
    void pictureAspectLock_data();
    void pictureAspectLock();
    void dotView();
    void dotViewPrintsOnlyPrintedInk_data();
    void dotViewPrintsOnlyPrintedInk();
    void dotViewFollowsDrag();
    void resizeShownWhileDragging();
    void viewRemembered();
    void objectList();

private:
    void open(TfrxReport& report, std::unique_ptr<DesignerWindow>& window);
    void open() { open(m_report, m_window); }
    TfrxView* view(const QString& name) const;
    QRectF rectOf(const QString& name) const { return view(name)->rect(); }
    QGraphicsView* pageView() const { return m_window->pageView(); }
    QPoint at(const QPointF& scenePos) const { return pageView()->mapFromScene(scenePos); }
    QPointF sceneOf(const QString& name, const QPointF& local) const;
    void press(const QPointF& scenePos, Qt::KeyboardModifiers mods = {});
    void moveTo(const QPointF& scenePos, Qt::KeyboardModifiers mods = {});
    void release(const QPointF& scenePos, Qt::KeyboardModifiers mods = {});
    void drag(const QPointF& from, const QPointF& to, Qt::KeyboardModifiers mods = {});
    void click(const QPointF& scenePos, Qt::KeyboardModifiers mods = {});
    void selectByClicks(const QStringList& names);
    QAction* command(LayoutActions::Command c) const
    {
        return m_window->layoutActions()->action(c);
    }
    void verifyRects(const Expected& expected);
    // The saved format printed at 96 and 203 dpi puts each object's ink where the designer
    // showed it, within one dot.
    void verifyPrintedWhereShown(const QStringList& names);

    TfrxDesigner m_designer;
    TfrxReport m_report;
    std::unique_ptr<DesignerWindow> m_window;
    QString m_barcodeAnswer; // what the barcode kind chooser answers; empty: cancelled
};

void TstDesignerLayout::initTestCase()
{
    // The view's memory goes to a test folder, not the user's settings.
    QStandardPaths::setTestModeEnabled(true);
}

void TstDesignerLayout::init()
{
    TUAppUi::SetMessageBoxAnswerer([](const MessageBoxRequest&) { return MsgResult::IDOK; });
    m_barcodeAnswer = QStringLiteral("bcCode128");
    BarcodeTypeChooser::SetAnswerer([this](const QString&) { return m_barcodeAnswer; });
    m_designer = TfrxDesigner();
    m_report.Clear();
    QString error;
    QVERIFY2(m_report.LoadFromFile(Fixture, &error), qPrintable(error));
}

void TstDesignerLayout::cleanup()
{
    m_window.reset();
    TUAppUi::SetMessageBoxAnswerer(nullptr);
    BarcodeTypeChooser::SetAnswerer(nullptr);
}

void TstDesignerLayout::open(TfrxReport& report, std::unique_ptr<DesignerWindow>& window)
{
    m_designer.PrepareReport(report);
    window = std::make_unique<DesignerWindow>(report, m_designer);
    window->setZoom(1.0);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

TfrxView* TstDesignerLayout::view(const QString& name) const
{
    return dynamic_cast<TfrxView*>(m_report.FindObject(name));
}

QPointF TstDesignerLayout::sceneOf(const QString& name, const QPointF& local) const
{
    return m_window->scene()->itemFor(view(name))->mapToScene(local);
}

void TstDesignerLayout::press(const QPointF& scenePos, Qt::KeyboardModifiers mods)
{
    QTest::mousePress(pageView()->viewport(), Qt::LeftButton, mods, at(scenePos));
}

void TstDesignerLayout::moveTo(const QPointF& scenePos, Qt::KeyboardModifiers mods)
{
    // QTest's move carries no modifiers; Alt and Shift matter while dragging.
    QWidget* viewport = pageView()->viewport();
    const QPoint p = at(scenePos);
    QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                     mods);
    QApplication::sendEvent(viewport, &move);
}

void TstDesignerLayout::release(const QPointF& scenePos, Qt::KeyboardModifiers mods)
{
    QTest::mouseRelease(pageView()->viewport(), Qt::LeftButton, mods, at(scenePos));
}

void TstDesignerLayout::drag(const QPointF& from, const QPointF& to, Qt::KeyboardModifiers mods)
{
    press(from, mods);
    moveTo((from + to) / 2, mods);
    moveTo(to, mods);
    release(to, mods);
}

void TstDesignerLayout::click(const QPointF& scenePos, Qt::KeyboardModifiers mods)
{
    QTest::mouseClick(pageView()->viewport(), Qt::LeftButton, mods, at(scenePos));
}

void TstDesignerLayout::selectByClicks(const QStringList& names)
{
    m_window->scene()->clearSelection();
    for (const QString& name : names) {
        const QRectF r = rectOf(name);
        // Near the top-left corner, inside the frame: free of the other objects there.
        click(sceneOf(name, QPointF(qMin(6.0, r.width() / 2), qMin(4.0, r.height() / 2))),
              name == names.first() ? Qt::NoModifier : Qt::ShiftModifier);
    }
    QCOMPARE(m_window->scene()->selectedViews().size(), names.size());
}

void TstDesignerLayout::verifyRects(const Expected& expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        TfrxView* v = view(it.key());
        QVERIFY2(v, qPrintable(it.key()));
        QVERIFY2(near(v->rect(), it.value()),
                 qPrintable(QStringLiteral("%1 is at %2, expected %3")
                                .arg(it.key(), describe(v->rect()), describe(it.value()))));
        // The item shows what the model holds.
        QVERIFY(near(m_window->scene()->itemFor(v)->modelRect(), it.value()));
    }
}

void TstDesignerLayout::verifyPrintedWhereShown(const QStringList& names)
{
    DesignerScene* scene = m_window->scene();
    scene->clearSelection();
    scene->setGridVisible(false);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray saved = m_report.SaveToData();
    for (double dpi : {96.0, 203.0}) {
        m_window->setZoom(dpi / 96.0);
        for (const QString& name : names) {
            ViewItem* item = scene->itemFor(view(name));
            QVERIFY2(item, qPrintable(name));
            pageView()->ensureVisible(item->sceneBoundingRect(), 20, 20);
            const QImage with = pageView()->viewport()->grab().toImage();
            item->setVisible(false);
            const QImage without = pageView()->viewport()->grab().toImage();
            item->setVisible(true);
            const QRectF shown =
                QRectF(difference(with, without)).translated(-QPointF(at(QPointF(0, 0))));

            TfrxReport printed;
            QVERIFY(printed.LoadFromData(saved));
            for (TfrxView* v : printed.AllViews()) {
                if (v->kind() != Frx::Kind::Band && v->name() != name)
                    v->setVisible(false);
            }
            ReportEngine engine(printed);
            const QString file = dir.filePath(QStringLiteral("%1-%2.png").arg(name).arg(dpi));
            QVERIFY2(engine.exportPng(file, dpi), qPrintable(engine.errorString()));
            const QRect printedInk = ink(QImage(file));
            const QString message = QStringLiteral("%1 at %2 dpi: shown %3,%4 %5x%6, printed "
                                                   "%7,%8 %9x%10")
                                        .arg(name)
                                        .arg(dpi)
                                        .arg(shown.left())
                                        .arg(shown.top())
                                        .arg(shown.width())
                                        .arg(shown.height())
                                        .arg(printedInk.left())
                                        .arg(printedInk.top())
                                        .arg(printedInk.width())
                                        .arg(printedInk.height());
            QVERIFY2(!shown.isEmpty() && !printedInk.isEmpty(), qPrintable(message));
            QVERIFY2(qAbs(shown.left() - printedInk.left()) <= 1 &&
                         qAbs(shown.top() - printedInk.top()) <= 1 &&
                         qAbs(shown.right() - printedInk.right() - 1) <= 1 &&
                         qAbs(shown.bottom() - printedInk.bottom() - 1) <= 1,
                     qPrintable(message));
        }
    }
}

void TstDesignerLayout::drawing_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QPointF>("from"); // mm
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRectF>("rect"); // mm; a line's Width and Height carry its direction
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("barType"); // the barcode tool's answer from the kind chooser
    using T = DesignerTools::Tool;
    const int none = -1;
    QTest::newRow("draw by drag") << int(T::Text) << QPointF(3, 14) << QPointF(27, 21)
                                  << QStringLiteral("TfrxMemoView") << QRectF(3, 14, 24, 7) << none
                                  << QString();
    QTest::newRow("click at default size")
        << int(T::Barcode) << QPointF(2, 15) << QPointF(2, 15) << QStringLiteral("TfrxBarCodeView")
        << QRectF(2, 15, 30, 12) << none << QStringLiteral("bcCode128");
    // 60 px: a 2D symbol keeps its square.
    QTest::newRow("QR code by click")
        << int(T::Barcode) << QPointF(30, 2) << QPointF(30, 2)
        << QStringLiteral("TfrxBarCode2DView") << QRectF(30, 2, 15.875, 15.875) << none
        << QStringLiteral("bcCodeQR");
    QTest::newRow("barcode kind chooser cancelled")
        << int(T::Barcode) << QPointF(2, 15) << QPointF(20, 25) << QString() << QRectF() << none
        << QString();
    QTest::newRow("line any direction")
        << int(T::Line) << QPointF(52, 30) << QPointF(44, 14) << QStringLiteral("TfrxLineView")
        << QRectF(52, 30, -8, -16) << none << QString();
    QTest::newRow("ellipse by drag")
        << int(T::Ellipse) << QPointF(48, 28) << QPointF(41, 21) << QStringLiteral("TfrxShapeView")
        << QRectF(41, 21, 7, 7) << int(Frx::ShapeKind::Ellipse) << QString();
    QTest::newRow("rounded rectangle")
        << int(T::RoundRectangle) << QPointF(1, 24) << QPointF(12, 30)
        << QStringLiteral("TfrxShapeView") << QRectF(1, 24, 11, 6)
        << int(Frx::ShapeKind::RoundRectangle) << QString();
}

void TstDesignerLayout::drawing()
{
    QFETCH(int, tool);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QString, className);
    QFETCH(QRectF, rect);
    QFETCH(int, shape);
    QFETCH(QString, barType);
    m_barcodeAnswer = barType;
    open();
    // Grid only: object snapping has its own test.
    m_window->scene()->snap().setObjectSnap(false);
    const int before = int(m_report.AllViews().size());
    m_window->layoutActions()->toolAction(DesignerTools::Tool(tool))->trigger();
    const QPointF a(mm(from.x()), mm(from.y()));
    const QPointF b(mm(to.x()), mm(to.y()));
    if (a == b)
        click(a);
    else
        drag(a, b);
    if (className.isEmpty()) {
        QCOMPARE(int(m_report.AllViews().size()), before);
        return;
    }
    QCOMPARE(int(m_report.AllViews().size()), before + 1);
    TfrxView* added = m_window->scene()->selectedView();
    QVERIFY(added);
    QCOMPARE(added->className(), className);
    QCOMPARE(added->parent()->name(), QStringLiteral("Page1"));
    const QRectF expected = mmRect(rect.x(), rect.y(), rect.width(), rect.height());
    QVERIFY2(near(added->rect(), expected), qPrintable(describe(added->rect())));
    if (shape >= 0)
        QCOMPARE(int(static_cast<TfrxShapeView*>(added)->shapeKind()), shape);
    if (className == QLatin1String("TfrxLineView"))
        QVERIFY(added->boolProp(QStringLiteral("Diagonal")));
    // The tool is spent: the next click selects.
    QCOMPARE(m_window->scene()->tool(), DesignerTools::Tool::Select);
    // Drawing is one step.
    const QString name = added->name();
    m_window->undoAction()->trigger();
    QVERIFY(!m_report.FindObject(name));
    m_window->redoAction()->trigger();
    QVERIFY(m_report.FindObject(name));
    // A new text has no ink of its own yet; lines and shapes print their outline.
    if (className == QLatin1String("TfrxLineView") || className == QLatin1String("TfrxShapeView"))
        verifyPrintedWhereShown({name});
}

void TstDesignerLayout::handles_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QRectF>("rect"); // mm, A starts at 5,5 15x5; the handle moves 2 mm each way
    QTest::newRow("top-left") << int(ViewItem::TopLeft) << false << QRectF(7, 7, 13, 3);
    QTest::newRow("top") << int(ViewItem::Top) << false << QRectF(5, 7, 15, 3);
    QTest::newRow("top-right") << int(ViewItem::TopRight) << false << QRectF(5, 7, 17, 3);
    QTest::newRow("right") << int(ViewItem::Right) << false << QRectF(5, 5, 17, 5);
    QTest::newRow("bottom-right") << int(ViewItem::BottomRight) << false << QRectF(5, 5, 17, 7);
    QTest::newRow("bottom") << int(ViewItem::Bottom) << false << QRectF(5, 5, 15, 7);
    QTest::newRow("bottom-left") << int(ViewItem::BottomLeft) << false << QRectF(7, 5, 13, 7);
    QTest::newRow("left") << int(ViewItem::Left) << false << QRectF(7, 5, 13, 5);
    // Shift keeps the proportions: 15 x 5 grown by 7/5 in height.
    QTest::newRow("shift keeps proportions")
        << int(ViewItem::BottomRight) << true << QRectF(5, 5, 21, 7);
}

void TstDesignerLayout::handles()
{
    QFETCH(int, handle);
    QFETCH(bool, shift);
    QFETCH(QRectF, rect);
    open();
    m_window->scene()->snap().setObjectSnap(false);
    ViewItem* item = m_window->scene()->itemFor(view(QStringLiteral("A")));
    m_window->scene()->select(item->view());
    QPointF point;
    for (const auto& h : item->handles()) {
        if (h.first == handle)
            point = item->mapToScene(h.second);
    }
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    drag(point, point + QPointF(mm(2), mm(2)), mods);
    verifyRects({{QStringLiteral("A"), mmRect(rect.x(), rect.y(), rect.width(), rect.height())}});
    // The status bar tells the size in millimetres.
    QVERIFY2(m_window->statusBar()->currentMessage().contains(
                 QStringLiteral("宽 %1").arg(rect.width(), 0, 'f', 2)),
             qPrintable(m_window->statusBar()->currentMessage()));
    verifyPrintedWhereShown({QStringLiteral("A")});
}

void TstDesignerLayout::selection_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("shift-click") << QStringLiteral("shift") << QStringList{"A", "C"};
    QTest::newRow("ctrl-click removes") << QStringLiteral("ctrl") << QStringList{"B"};
    QTest::newRow("rubber band without the band")
        << QStringLiteral("band") << QStringList{"Line1", "A", "B", "C"};
    QTest::newRow("select all") << QStringLiteral("all") << QStringList{"Line1", "A", "B", "C"};
    QTest::newRow("tab steps") << QStringLiteral("tab") << QStringList{"A"};
}

void TstDesignerLayout::selection()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, selected);
    open();
    DesignerScene* scene = m_window->scene();
    if (operation == QLatin1String("shift")) {
        selectByClicks({"A", "B"});
        click(sceneOf("C", QPointF(10, 8)), Qt::ShiftModifier);
        click(sceneOf("B", QPointF(10, 8)), Qt::ShiftModifier);
    } else if (operation == QLatin1String("ctrl")) {
        click(sceneOf("A", QPointF(10, 8)));
        click(sceneOf("B", QPointF(10, 8)), Qt::ControlModifier);
        click(sceneOf("A", QPointF(10, 8)), Qt::ControlModifier);
    } else if (operation == QLatin1String("band")) {
        // From the empty paper corner over everything, the band included.
        drag(QPointF(1, 1), QPointF(mm(59), mm(39.5)));
    } else if (operation == QLatin1String("all")) {
        pageView()->setFocus();
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
    } else if (operation == QLatin1String("tab")) {
        click(sceneOf("Line1", QPointF(2, 0)) + QPointF(0, 0));
        scene->select(view("Line1"));
        pageView()->setFocus();
        QTest::keyClick(pageView(), Qt::Key_Tab);
    }
    QStringList names;
    for (TfrxView* v : scene->selectedViews())
        names << v->name();
    names.sort();
    selected.sort();
    QCOMPARE(names, selected);
    // A band is still chosen by its caption.
    ViewItem* band = scene->itemFor(view("MasterData1"));
    click(band->mapToScene(band->captionRect().center()));
    QCOMPARE(scene->selectedView(), view("MasterData1"));
}

void TstDesignerLayout::coveredFromSelection()
{
    // The thin line under the text is reached by Tab from the text (or the object list).
    open();
    click(sceneOf("A", QPointF(mm(7.5), mm(4) - 1)));
    QCOMPARE(m_window->scene()->selectedView(), view("A"));
    pageView()->setFocus();
    QTest::keyClick(pageView(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(m_window->scene()->selectedView(), view("Line1"));
}

void TstDesignerLayout::arrange_data()
{
    using C = LayoutActions::Command;
    QTest::addColumn<int>("operation");
    QTest::addColumn<QStringList>("select");
    QTest::addColumn<Expected>("expected"); // mm
    // B (30,12 10x8) first: the reference; C at 15,25 12x5; A at 5,5 15x5.
    const QStringList bc{"B", "C"};
    QTest::newRow("align left") << int(C::AlignLeft) << bc
                                << Expected{{"C", mmRect(30, 25, 12, 5)},
                                            {"B", mmRect(30, 12, 10, 8)}};
    QTest::newRow("align right") << int(C::AlignRight) << bc
                                 << Expected{{"C", mmRect(28, 25, 12, 5)}};
    QTest::newRow("align top") << int(C::AlignTop) << bc << Expected{{"C", mmRect(15, 12, 12, 5)}};
    QTest::newRow("align bottom") << int(C::AlignBottom) << bc
                                  << Expected{{"C", mmRect(15, 15, 12, 5)}};
    QTest::newRow("align horizontal centres")
        << int(C::AlignHorizontalCentres) << bc << Expected{{"C", mmRect(29, 25, 12, 5)}};
    QTest::newRow("align vertical centres")
        << int(C::AlignVerticalCentres) << bc << Expected{{"C", mmRect(15, 13.5, 12, 5)}};
    QTest::newRow("one object aligns to the label")
        << int(C::AlignRight) << QStringList{"C"} << Expected{{"C", mmRect(48, 25, 12, 5)}};
    // Outer A (x 5..20) and B (30..40) stay; C (12 wide) goes into the middle: gaps of -1.
    QTest::newRow("distribute horizontally")
        << int(C::DistributeHorizontally) << QStringList{"A", "B", "C"}
        << Expected{{"A", mmRect(5, 5, 15, 5)},
                    {"B", mmRect(30, 12, 10, 8)},
                    {"C", mmRect(19, 25, 12, 5)}};
    // Tops 5, 12, 25; heights 5, 8, 5: B goes to 5 + 5 + (25 - 5 - 5 - 8) / 2 = 13.5.
    QTest::newRow("distribute vertically")
        << int(C::DistributeVertically) << QStringList{"A", "B", "C"}
        << Expected{{"B", mmRect(30, 13.5, 10, 8)}};
    QTest::newRow("same width") << int(C::SameWidth) << bc
                                << Expected{{"C", mmRect(15, 25, 10, 5)}};
    QTest::newRow("same height") << int(C::SameHeight) << bc
                                 << Expected{{"C", mmRect(15, 25, 12, 8)}};
    QTest::newRow("same size") << int(C::SameSize) << bc << Expected{{"C", mmRect(15, 25, 10, 8)}};
    QTest::newRow("centre on label")
        << int(C::CentreOnLabel) << QStringList{"B"} << Expected{{"B", mmRect(25, 16, 10, 8)}};
}

void TstDesignerLayout::arrange()
{
    QFETCH(int, operation);
    QFETCH(QStringList, select);
    QFETCH(Expected, expected);
    open();
    selectByClicks(select);
    QAction* a = command(LayoutActions::Command(operation));
    QVERIFY(a->isEnabled());
    a->trigger();
    verifyRects(expected);
    verifyPrintedWhereShown(expected.keys());
}

void TstDesignerLayout::zOrder()
{
    open();
    const auto order = [&] {
        QStringList names;
        // Undo replaces the model: the page is looked up each time.
        for (const auto& c : view("A")->parent()->children())
            names << c->name();
        return names;
    };
    QCOMPARE(order(), (QStringList{"Line1", "A", "B", "C", "MasterData1"}));
    m_window->scene()->select(view("Line1"));
    command(LayoutActions::Command::BringToFront)->trigger();
    QCOMPARE(order(), (QStringList{"A", "B", "C", "MasterData1", "Line1"}));
    // Drawn on top, the line now takes the click where it crosses the text.
    click(sceneOf("A", QPointF(mm(7.5), mm(4))));
    QCOMPARE(m_window->scene()->selectedView(), view("Line1"));
    command(LayoutActions::Command::SendBackward)->trigger();
    QCOMPARE(order(), (QStringList{"A", "B", "C", "Line1", "MasterData1"}));
    command(LayoutActions::Command::SendToBack)->trigger();
    QCOMPARE(order(), (QStringList{"Line1", "A", "B", "C", "MasterData1"}));
    m_window->undoAction()->trigger();
    QCOMPARE(order(), (QStringList{"A", "B", "C", "Line1", "MasterData1"}));
    // The saved format keeps the order.
    TfrxReport back;
    QVERIFY(back.LoadFromData(m_report.SaveToData()));
    QStringList saved;
    for (const auto& c : back.Pages().first()->children())
        saved << c->name();
    QCOMPARE(saved, order());
}

void TstDesignerLayout::lock()
{
    open();
    selectByClicks({"B"});
    command(LayoutActions::Command::Lock)->trigger();
    QVERIFY(ObjectLock::isLocked(*view("B")));
    const QRectF was = rectOf("B");
    // Neither the mouse, the arrows nor the handles move it.
    drag(sceneOf("B", QPointF(5, 5)), sceneOf("B", QPointF(25, 25)));
    QTest::keyClick(pageView(), Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(near(rectOf("B"), was));
    ViewItem* item = m_window->scene()->itemFor(view("B"));
    QCOMPARE(item->handleAt(item->handles().first().second), -1);
    // Saved as the format's move and size restrictions, and read back locked.
    TfrxReport back;
    QVERIFY(back.LoadFromData(m_report.SaveToData()));
    QVERIFY(ObjectLock::isLocked(*dynamic_cast<TfrxView*>(back.FindObject("B"))));
    command(LayoutActions::Command::Lock)->trigger();
    QVERIFY(!view("B")->hasProp(QStringLiteral("Restrictions")));
}

void TstDesignerLayout::lockStored_data()
{
    // Restrictions as the format holds them: 1 no modify, 2 no size, 4 no move, 8 no delete,
    // 16 no edit. The lock is no move and no size; other restrictions stay as they are.
    QTest::addColumn<QString>("before"); // in the file; empty: none
    QTest::addColumn<QString>("locked"); // after Ctrl+L
    QTest::addColumn<QString>("after");  // after Ctrl+L again; empty: the property goes
    QTest::newRow("lock round trip") << QString() << QStringLiteral("6") << QString();
    QTest::newRow("lock keeps no delete")
        << QStringLiteral("8") << QStringLiteral("14") << QStringLiteral("8");
    QTest::newRow("lock keeps no edit")
        << QStringLiteral("17") << QStringLiteral("23") << QStringLiteral("17");
}

void TstDesignerLayout::lockStored()
{
    QFETCH(QString, before);
    QFETCH(QString, locked);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("label.fr3"));
    if (!before.isEmpty())
        view("B")->setProp(QStringLiteral("Restrictions"), before);
    open();
    selectByClicks({"B"});
    QVERIFY(!ObjectLock::isLocked(*view("B")));
    QTest::keyClick(pageView(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(view("B")->prop(QStringLiteral("Restrictions")), locked);
    // Saved to a file and opened again: the attribute is there and the object is locked.
    QString error;
    QVERIFY2(m_report.SaveToFile(file, &error), qPrintable(error));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains(QStringLiteral("Restrictions=\"%1\"").arg(locked).toUtf8()));
    TfrxReport back;
    QVERIFY2(back.LoadFromFile(file, &error), qPrintable(error));
    auto* b = dynamic_cast<TfrxView*>(back.FindObject("B"));
    QVERIFY(b && ObjectLock::isLocked(*b));
    QCOMPARE(b->prop(QStringLiteral("Restrictions")), locked);
    QTest::keyClick(pageView(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!ObjectLock::isLocked(*view("B")));
    QCOMPARE(view("B")->hasProp(QStringLiteral("Restrictions")), !after.isEmpty());
    if (!after.isEmpty())
        QCOMPARE(view("B")->prop(QStringLiteral("Restrictions")), after);
}

void TstDesignerLayout::noDelete()
{
    // B, and A inside the band, carry the format's "don't delete" restriction.
    const QString noDelete = QStringLiteral("8");
    view("B")->setProp(QStringLiteral("Restrictions"), noDelete);
    TfrxComponent* page = view("A")->parent();
    auto* band = dynamic_cast<TfrxView*>(m_report.FindObject(QStringLiteral("MasterData1")));
    QVERIFY(band);
    band->addChild(page->takeChild(page->indexOfChild(view("A"))));
    view("A")->setProp(QStringLiteral("Restrictions"), noDelete);
    open();
    // Delete and Cut take the others only, and say which stayed.
    selectByClicks({"B", "C"});
    QTest::keyClick(pageView(), Qt::Key_Delete);
    QVERIFY(view("B"));
    QVERIFY(!m_report.FindObject(QStringLiteral("C")));
    QVERIFY2(m_window->statusBar()->currentMessage().contains(QStringLiteral("B")),
             qPrintable(m_window->statusBar()->currentMessage()));
    selectByClicks({"B"});
    QTest::keyClick(pageView(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(view("B"));
    // A band goes only with all it holds.
    m_window->scene()->select(band);
    QTest::keyClick(pageView(), Qt::Key_Delete);
    QVERIFY(m_report.FindObject(QStringLiteral("MasterData1")));
    QVERIFY(view("A"));
}

void TstDesignerLayout::groups_data()
{
    // Steps after B and C were grouped; then the click on B and what it selects.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("group") << QStringList() << QStringList{"B", "C"};
    QTest::newRow("ungroup") << QStringList{"ungroup"} << QStringList{"B"};
    QTest::newRow("undo of group") << QStringList{"undo"} << QStringList{"B"};
    QTest::newRow("redo of group") << QStringList{"undo", "redo"} << QStringList{"B", "C"};
    QTest::newRow("undo of ungroup") << QStringList{"ungroup", "undo"} << QStringList{"B", "C"};
    QTest::newRow("shift and ctrl click")
        << QStringList{"shift and ctrl click"} << QStringList{"B", "C"};
    QTest::newRow("regroup takes a member out")
        << QStringList{"regroup A B"} << QStringList{"A", "B"};
}

void TstDesignerLayout::groups()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, selected);
    open();
    m_window->scene()->snap().setObjectSnap(false);
    selectByClicks({"B", "C"});
    QVERIFY(command(LayoutActions::Command::Group)->isEnabled());
    QTest::keyClick(pageView(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(m_window->document().groups().groups().size(), 1);
    // The format does not store groups: grouping leaves nothing to save, yet undo takes it.
    QVERIFY(!m_window->isWindowModified());
    QVERIFY(m_window->undoAction()->isEnabled());
    for (const QString& step : steps) {
        if (step == QLatin1String("ungroup")) {
            m_window->scene()->clearSelection();
            click(sceneOf("B", QPointF(6, 4)));
            QVERIFY(command(LayoutActions::Command::Ungroup)->isEnabled());
            QTest::keyClick(pageView(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (step == QLatin1String("undo")) {
            m_window->undoAction()->trigger();
            QVERIFY(!m_window->isWindowModified());
        } else if (step == QLatin1String("redo")) {
            QTest::keyClick(pageView(), Qt::Key_Y, Qt::ControlModifier);
        } else if (step == QLatin1String("shift and ctrl click")) {
            // Shift-click on B brings its whole group along; Ctrl-click takes it away again.
            m_window->scene()->clearSelection();
            click(sceneOf("A", QPointF(6, 4)));
            click(sceneOf("B", QPointF(6, 4)), Qt::ShiftModifier);
            QCOMPARE(m_window->scene()->selectedViews().size(), 3);
            click(sceneOf("B", QPointF(6, 4)), Qt::ControlModifier);
            QCOMPARE(m_window->scene()->selectedViews().size(), 1);
        } else if (step == QLatin1String("regroup A B")) {
            // B joins A's new group and leaves C alone, no longer grouped.
            m_window->document().edit(DesignerDocument::Change::Geometry, [&] {
                m_window->document().groups().group({"A", "B"});
            });
        }
    }
    // One click on B chooses what is grouped with it.
    m_window->scene()->clearSelection();
    click(sceneOf("B", QPointF(6, 4)));
    QStringList names;
    for (TfrxView* v : m_window->scene()->selectedViews())
        names << v->name();
    names.sort();
    QCOMPARE(names, selected);
    // A drag of B takes exactly what is selected with it along.
    QHash<QString, QRectF> was;
    for (const QString name : {"A", "B", "C"})
        was[name] = rectOf(name);
    drag(sceneOf("B", QPointF(6, 4)), sceneOf("B", QPointF(6, 4)) + QPointF(mm(2), mm(2)));
    QStringList moved;
    for (const QString name : {"A", "B", "C"}) {
        if (!near(rectOf(name), was[name]))
            moved << name;
    }
    QCOMPARE(moved, selected);
    // The groups are the session's: the saved file stays the format's own.
    QVERIFY(!m_report.SaveToData().contains("组合"));
}

void TstDesignerLayout::snapping_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("by"); // screen pixels at true size
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QRectF>("rect"); // px
    QTest::addColumn<bool>("guide");
    QTest::addColumn<bool>("objectSnap");
    // A at 5,5 mm moved 13,7 px: onto the grid at 8.5 mm → 8 or 9 mm, 7 px → 7 mm.
    QTest::newRow("grid snap") << QStringLiteral("A") << QPointF(13, 7) << false
                               << mmRect(8, 7, 15, 5) << false << false;
    QTest::newRow("alt moves freely")
        << QStringLiteral("A") << QPointF(13, 7) << true
        << QRectF(mm(5) + 13, mm(5) + 7, mm(15), mm(5)) << false << true;
    // C's left (15 mm) dragged to 2 px short of B's left (30 mm) lands on it, with a guide.
    QTest::newRow("object snap") << QStringLiteral("C") << QPointF(mm(15) - 2, 0) << false
                                 << mmRect(30, 25, 12, 5) << true << true;
    // C's centre (21 mm) onto the label's centre (30 mm, 20 mm).
    QTest::newRow("label centre snap") << QStringLiteral("C") << QPointF(mm(9) + 1, mm(-7.5) + 1)
                                       << false << mmRect(24, 17.5, 12, 5) << true << true;
}

void TstDesignerLayout::snapping()
{
    QFETCH(QString, name);
    QFETCH(QPointF, by);
    QFETCH(bool, alt);
    QFETCH(QRectF, rect);
    QFETCH(bool, guide);
    QFETCH(bool, objectSnap);
    open();
    m_window->scene()->snap().setObjectSnap(objectSnap);
    const Qt::KeyboardModifiers mods = alt ? Qt::AltModifier : Qt::NoModifier;
    const QPointF from = sceneOf(name, QPointF(3, 3));
    const QPoint start = at(from);
    // Whole screen pixels, as a person drags.
    QTest::mousePress(pageView()->viewport(), Qt::LeftButton, mods, start);
    moveTo(pageView()->mapToScene(start + (by / 2).toPoint()), mods);
    moveTo(pageView()->mapToScene(start + by.toPoint()), mods);
    // While dragging, a guide shows what it snapped to.
    const QImage during = pageView()->viewport()->grab().toImage();
    bool magenta = false;
    for (int y = 0; y < during.height() && !magenta; ++y) {
        for (int x = 0; x < during.width() && !magenta; ++x)
            magenta = during.pixel(x, y) == qRgb(230, 0, 140);
    }
    QCOMPARE(magenta, guide);
    QTest::mouseRelease(pageView()->viewport(), Qt::LeftButton, mods, start + by.toPoint());
    verifyRects({{name, rect}});
    verifyPrintedWhereShown({name});
}

void TstDesignerLayout::nudge_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QRectF>("rect");
    const double dot = 96.0 / 203;
    QTest::newRow("nudge by dot") << int(Qt::Key_Right) << int(Qt::NoModifier)
                                  << QRectF(mm(5) + dot, mm(5), mm(15), mm(5));
    QTest::newRow("nudge up by dot")
        << int(Qt::Key_Up) << int(Qt::NoModifier) << QRectF(mm(5), mm(5) - dot, mm(15), mm(5));
    QTest::newRow("nudge by mm") << int(Qt::Key_Down) << int(Qt::ShiftModifier)
                                 << mmRect(5, 6, 15, 5);
    QTest::newRow("ctrl resizes") << int(Qt::Key_Right) << int(Qt::ControlModifier)
                                  << QRectF(mm(5), mm(5), mm(15) + dot, mm(5));
    QTest::newRow("ctrl shift resizes by mm")
        << int(Qt::Key_Down) << int(Qt::ControlModifier | Qt::ShiftModifier) << mmRect(5, 5, 15, 6);
}

void TstDesignerLayout::nudge()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QRectF, rect);
    open();
    selectByClicks({"A"});
    QTest::keyClick(pageView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    verifyRects({{"A", rect}});
    // At 203 dpi the printed frame moves by the one dot.
    verifyPrintedWhereShown({"A"});
}

void TstDesignerLayout::rotate90()
{
    open();
    selectByClicks({"C"});
    command(LayoutActions::Command::Rotate)->trigger();
    auto* memo = static_cast<TfrxMemoView*>(view("C"));
    QCOMPARE(memo->rotation(), 90);
    // The box turns about its centre: 12 x 5 mm becomes 5 x 12 mm.
    verifyRects({{"C", mmRect(18.5, 21.5, 5, 12)}});
    verifyPrintedWhereShown({"C"});
    selectByClicks({"C"});
    for (int i = 0; i < 3; ++i)
        command(LayoutActions::Command::Rotate)->trigger();
    QVERIFY(!memo->hasProp(QStringLiteral("Rotation")));
    verifyRects({{"C", mmRect(15, 25, 12, 5)}});
}

void TstDesignerLayout::rotatePicture_data()
{
    QTest::addColumn<int>("turns");      // quarter turns, each the Rotate command once
    QTest::addColumn<QPointF>("blueAt"); // fraction of the turned box
    QTest::addColumn<QPointF>("redAt");
    // The picture is red on its left half and blue on its right; turned counter-clockwise
    // as texts and barcodes turn.
    QTest::newRow("rotate picture 90") << 1 << QPointF(0.5, 0.25) << QPointF(0.5, 0.75);
    QTest::newRow("rotate picture 180") << 2 << QPointF(0.25, 0.5) << QPointF(0.75, 0.5);
    QTest::newRow("rotate picture 270") << 3 << QPointF(0.5, 0.75) << QPointF(0.5, 0.25);
}

void TstDesignerLayout::rotatePicture()
{
    QFETCH(int, turns);
    QFETCH(QPointF, blueAt);
    QFETCH(QPointF, redAt);
    QTemporaryDir dir;
    QImage picture(80, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 40; ++y) {
        for (int x = 40; x < 80; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    }
    QVERIFY(picture.save(dir.filePath("p.png")));
    open();
    selectByClicks({"A"});
    TfrxView* added = m_window->insertPicture(dir.filePath("p.png"));
    QVERIFY(added);
    const QString name = added->name();
    // Where the turned box stays on the paper.
    added->setRect(QRectF(QPointF(mm(30), mm(14)), added->rect().size()));
    m_window->scene()->syncItems();
    m_window->scene()->select(added);
    const QRectF was = rectOf(name);
    for (int i = 0; i < turns; ++i)
        command(LayoutActions::Command::Rotate)->trigger();
    QCOMPARE(added->intProp(QStringLiteral("Rotation")), turns * 90);
    // The box turns about its centre with the picture.
    const QRectF box = rectOf(name);
    QCOMPARE(turns % 2 ? box.size().transposed() : box.size(), was.size());
    QVERIFY(qAbs(box.center().x() - was.center().x()) < 0.01);
    QVERIFY(qAbs(box.center().y() - was.center().y()) < 0.01);
    const auto colourAt = [](const QImage& image, const QPoint& p) {
        const QColor c = image.pixelColor(p);
        return c.blue() > 200 && c.red() < 60   ? QStringLiteral("blue")
               : c.red() > 200 && c.blue() < 60 ? QStringLiteral("red")
                                                : c.name();
    };
    // Shown so in the designer ...
    m_window->scene()->clearSelection();
    const auto scenePoint = [&](const QPointF& f) {
        return sceneOf(name, QPointF(box.width() * f.x(), box.height() * f.y()));
    };
    const QImage shown = pageView()->viewport()->grab().toImage();
    QCOMPARE(colourAt(shown, at(scenePoint(blueAt))), QStringLiteral("blue"));
    QCOMPARE(colourAt(shown, at(scenePoint(redAt))), QStringLiteral("red"));
    // ... and printed so.
    TfrxReport printed;
    QVERIFY(printed.LoadFromData(m_report.SaveToData()));
    ReportEngine engine(printed);
    QVERIFY(engine.exportPng(dir.filePath("r.png"), 203));
    const QImage page(dir.filePath("r.png"));
    const double scale = 203.0 / 96;
    const auto pagePoint = [&](const QPointF& f) {
        return ((sceneOf(name, QPointF(box.width() * f.x(), box.height() * f.y()))) * scale)
            .toPoint();
    };
    QCOMPARE(colourAt(page, pagePoint(blueAt)), QStringLiteral("blue"));
    QCOMPARE(colourAt(page, pagePoint(redAt)), QStringLiteral("red"));
    verifyPrintedWhereShown({name});
}

void TstDesignerLayout::zoom()
{
    open();
    command(LayoutActions::Command::ZoomFit)->trigger();
    const QSize room = pageView()->viewport()->size();
    const QRect paper = pageView()->mapFromScene(QRectF(0, 0, mm(60), mm(40))).boundingRect();
    QVERIFY(QRect(QPoint(0, 0), room).contains(paper));
    // The label with its band captions fills the view one way.
    const QRect all = pageView()->mapFromScene(m_window->scene()->sceneRect()).boundingRect();
    QVERIFY(all.width() > room.width() * 0.9 || all.height() > room.height() * 0.9);
    // Ctrl+wheel zooms around the pointer: the point under it stays (the label larger than
    // the view, so it can scroll).
    m_window->setZoom(3.0);
    pageView()->centerOn(QPointF(mm(30), mm(20)));
    const QPointF target(mm(30), mm(20));
    const QPoint pointer = at(target);
    QWheelEvent wheel(pointer, pageView()->viewport()->mapToGlobal(pointer), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pageView()->viewport(), &wheel);
    QCOMPARE(m_window->zoom(), 3.75);
    QVERIFY((pageView()->mapToScene(pointer) - target).manhattanLength() < 2);
    command(LayoutActions::Command::ZoomActual)->trigger();
    QCOMPARE(m_window->zoom(), 1.0);
    // Zoomed in past the view, the label's corner comes to the view's corner: the band
    // captions beside the paper are what scrolls out of sight.
    m_window->setZoom(4.0);
    const QPoint corner = pageView()->mapFromScene(QPointF(0, 0));
    QVERIFY2(corner.x() >= 0 && corner.x() < 40 && corner.y() >= 0 && corner.y() < 40,
             qPrintable(QStringLiteral("%1, %2").arg(corner.x()).arg(corner.y())));
    // The zoom list fits too, and then shows the figure it came to.
    command(LayoutActions::Command::ZoomFit)->trigger();
    const double fitted = m_window->zoom();
    m_window->setZoom(1.0);
    QComboBox* list = nullptr;
    for (QComboBox* box : m_window->findChildren<QComboBox*>()) {
        if (box->findText(QStringLiteral("适合窗口")) >= 0)
            list = box;
    }
    QVERIFY(list);
    const int fit = list->findText(QStringLiteral("适合窗口"));
    list->setCurrentIndex(fit);
    emit list->activated(fit);
    QCOMPARE(m_window->zoom(), fitted);
    QVERIFY(list->currentIndex() != fit);
}

void TstDesignerLayout::clipboardBetweenDesigners()
{
    open();
    TfrxReport other;
    QString error;
    QVERIFY(other.LoadFromFile(Fixture, &error));
    TfrxComponent* page = other.Pages().first();
    // A label with nothing where B stands.
    for (const char* name : {"A", "B", "C", "Line1", "MasterData1"})
        page->takeChild(page->indexOfChild(other.FindObject(QLatin1String(name))));
    std::unique_ptr<DesignerWindow> second;
    open(other, second);

    selectByClicks({"B", "C"});
    m_window->copyAction()->trigger();
    QVERIFY(
        QGuiApplication::clipboard()->mimeData()->text().contains(QLatin1String("<TfrxReport")));
    second->scene()->clearSelection();
    QVERIFY(second->pasteAction()->isEnabled());
    second->pasteAction()->trigger();
    auto* b = dynamic_cast<TfrxView*>(other.FindObject("B1"));
    auto* c = dynamic_cast<TfrxView*>(other.FindObject("C1"));
    QVERIFY(b && c);
    // The place is free: the same place.
    QVERIFY(near(b->rect(), mmRect(30, 12, 10, 8)));
    QVERIFY(near(c->rect(), mmRect(15, 25, 12, 5)));
    QCOMPARE(second->scene()->selectedViews().size(), 2);
    // Again: the place is taken, one grid step aside, with new names.
    second->pasteAction()->trigger();
    auto* b2 = dynamic_cast<TfrxView*>(other.FindObject("B2"));
    QVERIFY(b2);
    QVERIFY(near(b2->rect(), mmRect(31, 13, 10, 8)));
    // Cut takes them out of the first designer as one step.
    command(LayoutActions::Command::Cut)->trigger();
    QVERIFY(!view("B") && !view("C"));
    m_window->undoAction()->trigger();
    QVERIFY(view("B") && view("C"));
    // Text that is no format pastes nothing and says so.
    QGuiApplication::clipboard()->setText(QStringLiteral("<TfrxReport><broken"));
    const int before = int(other.AllViews().size());
    QVERIFY(second->paste().isEmpty());
    QCOMPARE(int(other.AllViews().size()), before);
    QVERIFY(!second->statusBar()->currentMessage().isEmpty());
}

void TstDesignerLayout::undoOfMultiObjectAlign()
{
    open();
    selectByClicks({"B", "A", "C"});
    command(LayoutActions::Command::AlignLeft)->trigger();
    verifyRects({{"A", mmRect(30, 5, 15, 5)}, {"C", mmRect(30, 25, 12, 5)}});
    m_window->undoAction()->trigger();
    verifyRects(
        {{"A", mmRect(5, 5, 15, 5)}, {"B", mmRect(30, 12, 10, 8)}, {"C", mmRect(15, 25, 12, 5)}});
    QVERIFY(!m_window->undoAction()->isEnabled());
}

void TstDesignerLayout::multiEdit()
{
    open();
    selectByClicks({"A", "B", "C"});
    PropertyPanel* panel = m_window->propertyPanel();
    QVERIFY(panel->isVisible());
    QVERIFY(panel->fontSizeEdit()->isEnabled());
    // One size for the three texts (20 pt: 27 px), as one step.
    panel->fontSizeEdit()->setValue(20);
    for (const char* name : {"A", "B", "C"})
        QCOMPARE(view(QLatin1String(name))->font().height, -27);
    // One colour for all.
    ColorCombo* colour = panel->textColorEdit();
    colour->setCurrentIndex(colour->findText(QStringLiteral("红")));
    emit colour->activated(colour->currentIndex());
    for (const char* name : {"A", "B", "C"})
        QCOMPARE(view(QLatin1String(name))->font().color, QColor(Qt::red));
    m_window->undoAction()->trigger();
    m_window->undoAction()->trigger();
    for (const char* name : {"A", "B", "C"})
        QCOMPARE(view(QLatin1String(name))->font().height, -13);
    // The position moves the group as a whole.
    selectByClicks({"A", "C"});
    const QRectF a = rectOf("A");
    const QRectF c = rectOf("C");
    panel->leftEdit()->setValue(panel->leftEdit()->value() + 5);
    const double by = rectOf("A").left() - a.left();
    QVERIFY(by > 0);
    QVERIFY(near(rectOf("C"), c.translated(by, 0)));
    QVERIFY(near(rectOf("A"), a.translated(by, 0)));
    verifyPrintedWhereShown({"A", "C"});
}

void TstDesignerLayout::textFlags()
{
    open();
    selectByClicks({"A"});
    PropertyPanel* panel = m_window->propertyPanel();
    QVERIFY(panel->wordWrapEdit()->isChecked());
    panel->wordWrapEdit()->setChecked(false);
    panel->clipEdit()->setChecked(false);
    TfrxReport back;
    QVERIFY(back.LoadFromData(m_report.SaveToData()));
    auto* memo = dynamic_cast<TfrxMemoView*>(back.FindObject("A"));
    QVERIFY(memo);
    QVERIFY(!memo->wordWrap());
    QVERIFY(!memo->clipped());
}

void TstDesignerLayout::shrinkToFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<double>("minimum"); // pt
    QTest::addColumn<int>("pixels");     // expected size: 0 smaller than designed, -1 designed
    // A is 15 x 5 mm with 13 px type.
    QTest::newRow("shrink to fit one line")
        << QStringLiteral("甲乙丙丁戊己庚辛") << false << 4.0 << 0;
    QTest::newRow("shrink to fit wrapped lines")
        << QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅卯") << true << 4.0 << 0;
    QTest::newRow("shrink stops at minimum")
        << QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅卯") << false << 9.0 << 12;
    QTest::newRow("shrink leaves fitting text") << QStringLiteral("甲") << false << 4.0 << -1;
}

void TstDesignerLayout::shrinkToFit()
{
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    QFETCH(double, minimum);
    QFETCH(int, pixels);
    auto* a = static_cast<TfrxMemoView*>(view("A"));
    a->setMemoText(text);
    a->setWordWrap(wrap);
    a->setIntProp(QStringLiteral("Frame.Typ"), 0);
    open();
    ViewItem* item = m_window->scene()->itemFor(a);
    const int designed = item->look()->memo.font.pixelSize();
    selectByClicks({"A"});
    PropertyPanel* panel = m_window->propertyPanel();
    QVERIFY(panel->shrinkEdit()->isEnabled());
    panel->shrinkMinimumEdit()->setValue(minimum);
    panel->shrinkEdit()->setChecked(true);
    QCOMPARE(a->prop(QStringLiteral("AutoShrink")), QStringLiteral("FontSize"));
    QCOMPARE(a->floatProp(QStringLiteral("AutoShrinkMinSize")), minimum);
    item = m_window->scene()->itemFor(a);
    const int shown = item->look()->memo.font.pixelSize();
    if (pixels == 0)
        QVERIFY2(shown < designed && shown >= qRound(minimum * 96 / 72),
                 qPrintable(QStringLiteral("%1 of %2 px").arg(shown).arg(designed)));
    else
        QCOMPARE(shown, pixels < 0 ? designed : pixels);
    // The saved label prints the text as the designer draws it, at 96 and 203 dpi.
    const QByteArray saved = m_report.SaveToData();
    QTemporaryDir dir;
    for (double dpi : {96.0, 203.0}) {
        TfrxReport printed;
        QVERIFY(printed.LoadFromData(saved));
        for (TfrxView* v : printed.AllViews()) {
            if (v->kind() != Frx::Kind::Band && v->name() != QLatin1String("A"))
                v->setVisible(false);
        }
        ReportEngine engine(printed);
        const QString file = dir.filePath(QStringLiteral("a-%1.png").arg(dpi));
        QVERIFY2(engine.exportPng(file, dpi), qPrintable(engine.errorString()));
        const QImage page(file);
        QImage drawn(page.size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            painter.scale(dpi / 96, dpi / 96);
            painter.translate(item->scenePos());
            PagePainter::paintObject(painter, *item->look());
        }
        const QRect printedInk = ink(page);
        const QRect shownInk = ink(drawn);
        QVERIFY(!printedInk.isEmpty());
        const QString message = QStringLiteral("%1 dpi: shown %2,%3 %4x%5, printed %6,%7 %8x%9")
                                    .arg(dpi)
                                    .arg(shownInk.x())
                                    .arg(shownInk.y())
                                    .arg(shownInk.width())
                                    .arg(shownInk.height())
                                    .arg(printedInk.x())
                                    .arg(printedInk.y())
                                    .arg(printedInk.width())
                                    .arg(printedInk.height());
        QVERIFY2(qAbs(shownInk.left() - printedInk.left()) <= 1 &&
                     qAbs(shownInk.top() - printedInk.top()) <= 1 &&
                     qAbs(shownInk.right() - printedInk.right()) <= 1 &&
                     qAbs(shownInk.bottom() - printedInk.bottom()) <= 1,
                 qPrintable(message));
    }
    // Switched off, the text takes its designed size again and the properties go.
    panel->shrinkEdit()->setChecked(false);
    QVERIFY(!a->hasProp(QStringLiteral("AutoShrink")));
    QCOMPARE(m_window->scene()->itemFor(a)->look()->memo.font.pixelSize(), designed);
}

void TstDesignerLayout::ellipseWithFill()
{
    open();
    m_window->scene()->snap().setObjectSnap(false);
    m_window->layoutActions()->toolAction(DesignerTools::Tool::Ellipse)->trigger();
    drag(QPointF(mm(41), mm(21)), QPointF(mm(55), mm(33)));
    auto* shape = dynamic_cast<TfrxShapeView*>(m_window->scene()->selectedView());
    QVERIFY(shape);
    ColorCombo* fill = m_window->propertyPanel()->fillColorEdit();
    QVERIFY(fill->isEnabled());
    fill->setCurrentIndex(fill->findText(QStringLiteral("黄")));
    emit fill->activated(fill->currentIndex());
    QCOMPARE(shape->fill().backColor, QColor(Qt::yellow));
    // Printed filled at its centre.
    TfrxReport printed;
    QVERIFY(printed.LoadFromData(m_report.SaveToData()));
    QTemporaryDir dir;
    ReportEngine engine(printed);
    QVERIFY(engine.exportPng(dir.filePath("e.png"), 203));
    const QImage image(dir.filePath("e.png"));
    const QPointF centre = shape->rect().center() * (203.0 / 96);
    QCOMPARE(QColor(image.pixel(centre.toPoint())), QColor(Qt::yellow));
    verifyPrintedWhereShown({shape->name()});
}

void TstDesignerLayout::pictureAspectLock_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("aspect lock") << true;
    QTest::newRow("aspect free") << false;
}

void TstDesignerLayout::pictureAspectLock()
{
    QFETCH(bool, locked);
    QTemporaryDir dir;
    QImage picture(80, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QVERIFY(picture.save(dir.filePath("p.png")));
    open();
    m_window->scene()->snap().setObjectSnap(false);
    m_window->scene()->snap().setGridSnap(false);
    // Onto the page, beside the selected text.
    selectByClicks({"A"});
    TfrxView* added = m_window->insertPicture(dir.filePath("p.png"));
    QVERIFY(added);
    const QString name = added->name();
    PropertyPanel* panel = m_window->propertyPanel();
    QVERIFY(panel->keepAspectEdit()->isVisibleTo(panel));
    QVERIFY(panel->keepAspectEdit()->isChecked());
    if (!locked)
        panel->keepAspectEdit()->setChecked(false);
    const QRectF was = rectOf(name);
    ViewItem* item = m_window->scene()->itemFor(view(name));
    QPointF corner;
    for (const auto& h : item->handles()) {
        if (h.first == ViewItem::BottomRight)
            corner = item->mapToScene(h.second);
    }
    drag(corner, corner + QPointF(40, 0));
    const QRectF now = rectOf(name);
    QCOMPARE(now.topLeft(), was.topLeft());
    QCOMPARE(now.width(), was.width() + 40);
    if (locked)
        QCOMPARE(now.height(), was.height() * now.width() / was.width());
    else
        QCOMPARE(now.height(), was.height());
    verifyPrintedWhereShown({name});
}

void TstDesignerLayout::dotView()
{
    open();
    m_window->setZoom(4.0);
    m_window->scene()->clearSelection();
    QTest::qWait(50); // scroll bars settle
    const QImage plain = pageView()->viewport()->grab().toImage();
    command(LayoutActions::Command::DotView)->trigger();
    QVERIFY(m_window->scene()->dotView());
    QTest::qWait(50); // the dots are drawn between paints
    const QImage dots = pageView()->viewport()->grab().toImage();
    QVERIFY(!difference(plain, dots).isEmpty());
    // On the paper each dot is black or white: a handful of colours with the dot grid's tint
    // over them, none of the greys of smoothed edges.
    const QRect paper = pageView()->mapFromScene(QRectF(0, 0, mm(60), mm(40))).boundingRect() &
                        QRect(QPoint(0, 0), dots.size());
    QSet<QRgb> colours;
    for (int y = paper.top() + 2; y < paper.bottom() - 2; ++y) {
        for (int x = paper.left() + 2; x < paper.right() - 2; ++x)
            colours.insert(dots.pixel(x, y));
    }
    QVERIFY2(colours.size() <= 10, qPrintable(QString::number(colours.size())));
    // 300 dpi draws finer dots.
    m_window->layoutActions()->dpiEdit()->setCurrentIndex(1);
    QCOMPARE(m_window->scene()->printerDpi(), 300.0);
}

void TstDesignerLayout::dotViewPrintsOnlyPrintedInk_data()
{
    QTest::addColumn<QString>("hidden"); // an object switched off for printing
    QTest::addColumn<QRectF>("area");    // mm on the paper, free of printed ink
    // The data band's tint and the paper's edge are the designer's, not the printer's.
    QTest::newRow("dot view without tint") << QString() << QRectF(1, 33, 40, 6);
    QTest::newRow("dot view without paper edge") << QString() << QRectF(0, 0, 50, 2);
    QTest::newRow("dot view without hidden object") << QStringLiteral("C") << QRectF(14, 24, 14, 7);
}

void TstDesignerLayout::dotViewPrintsOnlyPrintedInk()
{
    QFETCH(QString, hidden);
    QFETCH(QRectF, area);
    if (!hidden.isEmpty())
        view(hidden)->setVisible(false);
    open();
    m_window->setZoom(4.0);
    m_window->scene()->clearSelection();
    command(LayoutActions::Command::DotView)->trigger();
    const QRectF scene = mmRect(area.x(), area.y(), area.width(), area.height());
    pageView()->ensureVisible(scene, 0, 0);
    // The first picture after switching on is already the printer's.
    const QImage dots = pageView()->viewport()->grab().toImage();
    const QRect shown = pageView()->mapFromScene(scene).boundingRect() & dots.rect();
    QVERIFY(!shown.isEmpty());
    // White dots under the dot grid's orange: never black, never the band's blue.
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        for (int x = shown.left(); x <= shown.right(); ++x) {
            const QColor c = dots.pixelColor(x, y);
            QVERIFY2(c.red() > 200 && c.blue() <= c.red(),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(c.name()).arg(x).arg(y)));
        }
    }
    // What prints there still shows: A's frame is black dots.
    const QPoint frame = pageView()->mapFromScene(sceneOf("A", QPointF(0, 9)));
    if (dots.rect().contains(frame))
        QCOMPARE(dots.pixelColor(frame).lightness() < 60, true);
}

void TstDesignerLayout::dotViewFollowsDrag()
{
    open();
    m_window->setZoom(2.0);
    command(LayoutActions::Command::DotView)->trigger();
    m_window->scene()->snap().setObjectSnap(false);
    // C's left frame, dragged 10 mm to the right: while the mouse is down the dots show it
    // there and no longer where it was.
    const QPointF was = sceneOf("C", QPointF(0, 9));
    const QPointF grip = sceneOf("C", QPointF(6, 9));
    press(grip);
    moveTo(grip + QPointF(mm(5), 0));
    moveTo(grip + QPointF(mm(10), 0));
    const QImage dots = pageView()->viewport()->grab().toImage();
    const QColor now = dots.pixelColor(at(was + QPointF(mm(10), 0)));
    const QColor before = dots.pixelColor(at(was));
    release(grip + QPointF(mm(10), 0));
    QVERIFY2(now.lightness() < 60, qPrintable(now.name()));
    QVERIFY2(before.lightness() > 200, qPrintable(before.name()));
}

void TstDesignerLayout::resizeShownWhileDragging()
{
    // Objects keep their drawing as pixels between paints: a resize must draw anew at once.
    open();
    m_window->setZoom(2.0);
    m_window->scene()->snap().setObjectSnap(false);
    ViewItem* item = m_window->scene()->itemFor(view("B"));
    m_window->scene()->select(item->view());
    QPointF corner;
    for (const auto& h : item->handles()) {
        if (h.first == ViewItem::BottomRight)
            corner = item->mapToScene(h.second);
    }
    const QPointF edge = corner + QPointF(mm(4), -mm(2)); // the right frame once widened
    const QImage before = pageView()->viewport()->grab().toImage();
    press(corner);
    moveTo(corner + QPointF(mm(2), 0));
    moveTo(corner + QPointF(mm(4), 0));
    const QImage during = pageView()->viewport()->grab().toImage();
    release(corner + QPointF(mm(4), 0));
    QVERIFY2(before.pixelColor(at(edge)).lightness() > 200,
             qPrintable(before.pixelColor(at(edge)).name()));
    QVERIFY2(during.pixelColor(at(edge)).lightness() < 100,
             qPrintable(during.pixelColor(at(edge)).name()));
}

void TstDesignerLayout::viewRemembered()
{
    open();
    m_window->setZoom(1.5);
    m_window.reset();
    m_window = std::make_unique<DesignerWindow>(m_report, m_designer);
    QCOMPARE(m_window->zoom(), 1.5);
}

void TstDesignerLayout::objectList()
{
    open();
    ObjectListPanel* list = m_window->objectList();
    // The line under the text is chosen from the list.
    QTreeWidgetItem* line = list->rowOf(QStringLiteral("Line1"));
    QVERIFY(line);
    QCOMPARE(line->text(ObjectListPanel::KindColumn), QStringLiteral("线条"));
    list->setCurrentItem(line);
    QCOMPARE(m_window->scene()->selectedView(), view("Line1"));
    // The page's selection shows in the list.
    selectByClicks({"B"});
    QVERIFY(list->rowOf(QStringLiteral("B"))->isSelected());
    QVERIFY(!list->rowOf(QStringLiteral("Line1"))->isSelected());
    // Hiding and locking are one step each and saved.
    QVERIFY2(list->rowOf(QStringLiteral("C")),
             qPrintable(QString::number(list->topLevelItemCount())));
    list->rowOf(QStringLiteral("C"))->setCheckState(ObjectListPanel::VisibleColumn, Qt::Unchecked);
    QVERIFY(!view("C")->visible());
    list->rowOf(QStringLiteral("A"))->setCheckState(ObjectListPanel::LockColumn, Qt::Checked);
    QVERIFY(ObjectLock::isLocked(*view("A")));
    m_window->undoAction()->trigger();
    QVERIFY(!ObjectLock::isLocked(*view("A")));
    QVERIFY(!view("C")->visible());
    QCOMPARE(list->rowOf(QStringLiteral("C"))->checkState(ObjectListPanel::VisibleColumn),
             Qt::Unchecked);
}

QTEST_MAIN(TstDesignerLayout)
#include "tst_designer_layout.moc"
