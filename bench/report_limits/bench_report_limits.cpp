#include "report/core/TfrxReport.h"
#include "report/render/ReportEngine.h"
#include "tests/support/FanOutVariables.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

QByteArray page(const QByteArray& bands, const QByteArray& variables = {})
{
    return "<TfrxReport><Variables>" + variables +
           "</Variables><TfrxReportPage Name=\"Page1\" PaperWidth=\"60\" PaperHeight=\"40\">" +
           bands + "</TfrxReportPage></TfrxReport>";
}

QByteArray memoBand(const QByteArray& text, const QByteArray& rows = "1")
{
    return "<TfrxMasterData Name=\"MasterData1\" Width=\"226\" Height=\"30\" Stretched=\"True\" "
           "RowCount=\"" +
           rows +
           "\"><TfrxMemoView Name=\"Memo1\" Width=\"200\" Height=\"20\" WordWrap=\"True\" "
           "StretchMode=\"smActualHeight\" Text=\"" +
           text + "\"/></TfrxMasterData>";
}

// Prepares fr3 once per iteration; the result (true or false) must be as expected.
void prepare(benchmark::State& state, const QByteArray& fr3, bool expected,
             const PreparationLimits& limits = PreparationLimits())
{
    TfrxReport report;
    QString error;
    if (!report.LoadFromData(fr3, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state) {
        ReportEngine engine(report);
        engine.setLimits(limits);
        if (engine.PrepareReport() != expected) {
            state.SkipWithError(qPrintable(engine.errorString().left(200)));
            return;
        }
    }
}

void longMemoWords(benchmark::State& state)
{
    const QByteArray piece = "lorem ipsum dolor sit amet ";
    prepare(state, page(memoBand(piece.repeated(state.range(0) / piece.size()))), true);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(longMemoWords)
    ->Arg(256 << 10)
    ->Arg(512 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

void longMemoExpressions(benchmark::State& state)
{
    const QByteArray piece = "[1 + 1] ";
    prepare(state, page(memoBand(piece.repeated(state.range(0) / piece.size()))), true);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(longMemoExpressions)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void longMemoOneWord(benchmark::State& state)
{
    prepare(state, page(memoBand(QByteArray(state.range(0), 'x'))), true);
}
BENCHMARK(longMemoOneWord)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Sixty variables, each using the next twice: stopped by the step budget.
void variableFanOut(benchmark::State& state)
{
    prepare(state, page(memoBand("[V0]"), fanOutVariables(60)), false);
}
BENCHMARK(variableFanOut)->Unit(benchmark::kMillisecond);

// RowCount at the integer limit: refused before any record.
void rowCountAtIntLimit(benchmark::State& state)
{
    prepare(state, page(memoBand("[Line#]", "2147483647")), false);
}
BENCHMARK(rowCountAtIntLimit)->Unit(benchmark::kMicrosecond);

// The most records a band may have by default, one short memo each (five to a page).
void recordsAtTheLimit(benchmark::State& state)
{
    PreparationLimits limits;
    limits.maxPages = 1000000;
    prepare(state, page(memoBand("[Line#]", "100000")), true, limits);
}
BENCHMARK(recordsAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
