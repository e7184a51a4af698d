// What a format's script costs: the same 1,000-record label prepared without a script and
// with a band handler that sets two properties per record. Both run the full layout (text
// and barcode objects), not the output to PDF, so the difference is the script's own work.
#include "plugins/label/TLabelBinding.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxReport.h"
#include "report/render/ReportEngine.h"

#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The records of bench/report/make-data.sh as a label request's data block.
TLabelBinding::Json request(int records)
{
    using Json = TLabelBinding::Json;
    Json rows = Json::array();
    for (int i = 1; i <= records; ++i) {
        std::string code = std::to_string(i);
        code.insert(0, 6 - code.size(), '0');
        rows.push_back(
            {{"Name", "Item " + std::to_string(i) + " Screwdriver"}, {"Code", "FV-" + code}});
    }
    Json block{{"uiObjCode", "items"},
               {"uiObjName", "Items"},
               {"isMaster", "true"},
               {"fieldList", Json::parse(R"([
                  {"fieldName":"Name","fieldDes":"","dataType":"1","dataWidth":"60"},
                  {"fieldName":"Code","fieldDes":"","dataType":"1","dataWidth":"20"}])")},
               {"forPrint", rows}};
    return Json{{"printData", Json::array({block})}, {"variables", Json::array()}};
}

void prepareLabel(benchmark::State& state, const char* file)
{
    QFile f(QStringLiteral(FERROVANE_BENCH_LABELS "/") + QString::fromUtf8(file));
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("label format absent");
        return;
    }
    const QString format = QString::fromUtf8(f.readAll());
    const int records = int(state.range(0));
    TfrxReport report;
    TClientDataSet master;
    TLabelBinding binding(report);
    QString step, error;
    if (!binding.Bind(request(records), format, master, &step, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state) {
        ReportEngine engine(report);
        if (!engine.PrepareReport()) {
            state.SkipWithError(qPrintable(engine.errorString()));
            return;
        }
        benchmark::DoNotOptimize(engine.preparedPages().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * records);
}

} // namespace

BENCHMARK_CAPTURE(prepareLabel, without_script, "label.fr3")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(prepareLabel, band_handler_two_properties, "label-script.fr3")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
