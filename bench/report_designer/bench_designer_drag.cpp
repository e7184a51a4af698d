// Dragging a selection of 50 objects over a 300-object label with grid and object snapping
// on: the time of one mouse move through the page view (snapping, moving the items, the
// guides), of one move with the view repainted as a person sees it, and of one move in the
// designer window with everything the move repaints there (rulers, status bar).
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/TfrxDesigner.h"
#include "report/designer/ViewItem.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

// 300 framed texts in a 20 x 15 grid on a 200 x 150 mm label.
void fill(TfrxReport& report)
{
    auto page = std::make_unique<TfrxReportPage>();
    page->setName(QStringLiteral("Page1"));
    page->setPaperSize(200, 150);
    page->setMargins(0, 0, 0, 0);
    for (int i = 0; i < 300; ++i) {
        auto memo = std::make_unique<TfrxMemoView>();
        memo->setName(QStringLiteral("Memo%1").arg(i + 1));
        memo->setRect(QRectF(Frx::mmToPx(1 + (i % 20) * 10), Frx::mmToPx(1 + (i / 20) * 10),
                             Frx::mmToPx(8), Frx::mmToPx(6)));
        memo->setFrameSides(15);
        memo->setMemoText(QStringLiteral("文本%1").arg(i + 1));
        page->addChild(std::move(memo));
    }
    report.Root().addChild(std::move(page));
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void send(QWidget* viewport, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

enum class Shown
{
    Nothing, // the move alone
    View,    // the page view repainted
    DotView, // the page view repainted showing the printer's dots
    Window   // the designer window: view, rulers and status bar
};

void dragSelection(benchmark::State& state, Shown shown)
{
    TfrxReport report;
    fill(report);
    std::unique_ptr<DesignerDocument> document;
    std::unique_ptr<DesignerScene> ownScene;
    std::unique_ptr<QGraphicsView> ownView;
    std::unique_ptr<DesignerWindow> window;
    TfrxDesigner designer;
    DesignerScene* scene = nullptr;
    QGraphicsView* view = nullptr;
    if (shown == Shown::Window) {
        designer.PrepareReport(report);
        window = std::make_unique<DesignerWindow>(report, designer);
        window->resize(1280, 900);
        window->setZoom(1.0);
        window->show();
        scene = window->scene();
        view = window->pageView();
    } else {
        document = std::make_unique<DesignerDocument>(report);
        ownScene = std::make_unique<DesignerScene>(*document);
        ownView = std::make_unique<QGraphicsView>(ownScene.get());
        ownView->resize(1000, 800);
        ownView->show();
        scene = ownScene.get();
        view = ownView.get();
    }
    if (shown == Shown::DotView)
        scene->setDotView(true);
    QApplication::processEvents();
    const QList<ViewItem*> items = scene->objectItems();
    for (int i = 0; i < 50; ++i)
        items.at(i * 6)->setSelected(true);
    QApplication::processEvents();
    QWidget* viewport = view->viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    const QPoint start = view->mapFromScene(items.first()->mapToScene(QPointF(5, 5)));
    send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    int step = 0;
    const QPointF startPos = items.first()->pos();
    bool moved = false;
    for (auto _ : state) {
        // Back and forth over a few millimetres, a millimetre a move so that each move lands
        // on another grid line: snapping finds targets all the way.
        const int dx = 4 * ((step % 10) - 5 + 2);
        const int dy = 4 * (((step / 10) % 5) - 2);
        send(viewport, QEvent::MouseMove, start + QPoint(dx + 5, dy + 5), Qt::LeftButton);
        if (shown == Shown::View || shown == Shown::DotView)
            viewport->repaint();
        else if (shown == Shown::Window)
            QApplication::processEvents(); // every widget's pending repaint
        moved = moved || items.first()->pos() != startPos;
        ++step;
    }
    send(viewport, QEvent::MouseButtonRelease, start, Qt::NoButton);
    // Near 1 where the move is seen: each move repainted the page once.
    state.counters["paints_per_move"] = double(counter.paints) / qMax(1, step);
    if (!moved)
        state.SkipWithError("the drag moved nothing");
}

} // namespace

BENCHMARK_CAPTURE(dragSelection, snap_move, Shown::Nothing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dragSelection, snap_move_and_paint, Shown::View)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dragSelection, snap_move_in_dot_view, Shown::DotView)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dragSelection, snap_move_in_window, Shown::Window)->Unit(benchmark::kMillisecond);
