// Documentation pictures of the designer, run by hand under xvfb-run (not a test):
//   designer_layout_screenshots docs/
// An alignment in progress (a text dragged onto another's edge, with the guide, rulers and
// grid) and the printer-dot view of the same label.
#include "report/core/TfrxReport.h"
#include "report/core/TfrxView.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/LayoutActions.h"
#include "report/designer/TfrxDesigner.h"
#include "report/designer/ViewItem.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTest>

#include <cstdio>

namespace {
void send(QWidget* viewport, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    TfrxReport report;
    QString error;
    if (!report.LoadFromFile(QStringLiteral(FERROVANE_TEST_DATA_DIR "/layout.fr3"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TfrxDesigner designer;
    DesignerWindow window(report, designer);
    window.resize(1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.setZoom(2.0);
    QGraphicsView* view = window.pageView();
    QWidget* viewport = view->viewport();
    ViewItem* c = window.scene()->itemFor(dynamic_cast<TfrxView*>(report.FindObject("C")));
    window.scene()->select(c->view());
    // C's left edge dragged to just short of B's: it snaps there and shows the guide.
    const QPoint start = view->mapFromScene(c->mapToScene(QPointF(10, 8)));
    const QPoint to = start + QPoint(qRound(Frx::mmToPx(15) * 2) - 3, -20);
    send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, (start + to) / 2, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, to, Qt::LeftButton);
    QTest::qWait(100);
    bool ok = window.grab().save(out.filePath("designer-align.png"));
    send(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
    window.scene()->clearSelection();
    window.layoutActions()->action(LayoutActions::Command::DotView)->trigger();
    window.setZoom(4.0);
    view->centerOn(Frx::mmToPx(20), Frx::mmToPx(15));
    QTest::qWait(100);
    ok = window.grab().save(out.filePath("designer-dots.png")) && ok;
    return ok ? 0 : 1;
}
