// The designer's page view over the demo labels: building every item (each object prepared
// and painted by the output's code, symbols and pictures measured) and bringing the items
// up to date after an edit, which the designer does on every change.
#include "report/core/TfrxReport.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

bool load(TfrxReport& report, const char* label)
{
    return report.LoadFromFile(
        QStringLiteral(FERROVANE_SOURCE_DIR "/tools/demoserver/labels/%1.fr3").arg(label));
}

void buildScene(benchmark::State& state, const char* label)
{
    TfrxReport report;
    if (!load(report, label)) {
        state.SkipWithError("label absent");
        return;
    }
    DesignerDocument document(report);
    for (auto _ : state) {
        DesignerScene scene(document);
        benchmark::DoNotOptimize(scene.items().size());
    }
}

void syncAfterEdit(benchmark::State& state, const char* label)
{
    TfrxReport report;
    if (!load(report, label)) {
        state.SkipWithError("label absent");
        return;
    }
    DesignerDocument document(report);
    DesignerScene scene(document);
    for (auto _ : state)
        scene.syncItems();
}

} // namespace

BENCHMARK_CAPTURE(buildScene, product_cn, "product-cn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildScene, shipping, "shipping")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(syncAfterEdit, product_cn, "product-cn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(syncAfterEdit, shipping, "shipping")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
