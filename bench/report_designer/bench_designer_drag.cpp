// Dragging a selection of 50 objects over a 300-object label with grid and object snapping
// on: the time of one mouse move through the page view (snapping, moving the items, the
// guides), and of one move with the view repainted as a person sees it.
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"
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

void send(QWidget* viewport, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void dragSelection(benchmark::State& state, bool paint)
{
    TfrxReport report;
    fill(report);
    DesignerDocument document(report);
    DesignerScene scene(document);
    QGraphicsView view(&scene);
    view.resize(1000, 800);
    view.show();
    QApplication::processEvents();
    const QList<ViewItem*> items = scene.objectItems();
    for (int i = 0; i < 50; ++i)
        items.at(i * 6)->setSelected(true);
    QWidget* viewport = view.viewport();
    const QPoint start = view.mapFromScene(items.first()->mapToScene(QPointF(5, 5)));
    send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    int step = 0;
    const QPointF startPos = items.first()->pos();
    bool moved = false;
    for (auto _ : state) {
        // Back and forth over a few millimetres: snapping finds targets all the way.
        const int dx = (step % 40) - 20 + 7;
        const int dy = ((step / 40) % 20) - 10;
        send(viewport, QEvent::MouseMove, start + QPoint(dx + 5, dy + 5), Qt::LeftButton);
        if (paint)
            viewport->repaint();
        moved = moved || items.first()->pos() != startPos;
        ++step;
    }
    send(viewport, QEvent::MouseButtonRelease, start, Qt::NoButton);
    if (!moved)
        state.SkipWithError("the drag moved nothing");
}

} // namespace

BENCHMARK_CAPTURE(dragSelection, snap_move, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dragSelection, snap_move_and_paint, true)->Unit(benchmark::kMillisecond);
