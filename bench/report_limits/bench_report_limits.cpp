#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"
#include "report/render/ReportEngine.h"
#include "tests/support/FanOutVariables.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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

// A page holding bands under a format script.
QByteArray scripted(const QByteArray& bands, const QByteArray& script)
{
    QString escaped = QString::fromUtf8(script).toHtmlEscaped();
    escaped.replace(QLatin1String("\n"), QLatin1String("&#10;"));
    return "<TfrxReport ScriptLanguage=\"PascalScript\" ScriptText.Text=\"" + escaped.toUtf8() +
           "\"><TfrxReportPage Name=\"Page1\" PaperWidth=\"60\" PaperHeight=\"40\">" + bands +
           "</TfrxReportPage></TfrxReport>";
}

// Peak resident memory of this process so far: run one reproducer per process
// (--benchmark_filter) to read it per reproducer.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Resident memory now (after a job: how much of it the job left behind).
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / (1024 * 1024) : 0;
}

// Prepares the report once per iteration; the result (true or false) must be as expected.
void prepareLoaded(benchmark::State& state, TfrxReport& report, bool expected,
                   const PreparationLimits& limits = PreparationLimits())
{
    for (auto _ : state) {
        ReportEngine engine(report);
        engine.setLimits(limits);
        if (engine.PrepareReport() != expected) {
            state.SkipWithError(qPrintable(engine.errorString().left(200)));
            return;
        }
    }
    state.counters["peak_MB"] = peakMb();
}

// A reproducer: prepared once whatever the answer; the counters tell whether it was refused
// and the peak memory of the process.
void reproduce(benchmark::State& state, TfrxReport& report)
{
    for (auto _ : state) {
        ReportEngine engine(report);
        const bool ok = engine.PrepareReport();
        state.counters["refused"] = ok ? 0 : 1;
        if (!ok)
            state.SetLabel(engine.errorString().left(100).toStdString());
    }
    state.counters["peak_MB"] = peakMb();
    state.counters["after_MB"] = residentMb();
}

void reproduce(benchmark::State& state, const QByteArray& fr3)
{
    TfrxReport report;
    QString error;
    if (!report.LoadFromData(fr3, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    reproduce(state, report);
}

void prepare(benchmark::State& state, const QByteArray& fr3, bool expected,
             const PreparationLimits& limits = PreparationLimits())
{
    TfrxReport report;
    QString error;
    if (!report.LoadFromData(fr3, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    prepareLoaded(state, report, expected, limits);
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

// Hostile reproducers, scaled down so that an engine without bounds still finishes them.
// A bounded engine refuses each (except the pictures, which it prints in less memory).

// A memo repeating a variable of a million characters range(0) times.
void memoRepeatsBigVariable(benchmark::State& state)
{
    const QByteArray variables =
        "<item Name=\"Big\" Value=\"'" + QByteArray(1 << 20, 'x') + "'\"/>";
    reproduce(state, page(memoBand(QByteArray("[Big]").repeated(state.range(0))), variables));
}
BENCHMARK(memoRepeatsBigVariable)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

// A script text of 2^20 characters (doubling 'x' twenty times) in s.
const QByteArray megaText = " s := 'x';\n for i := 1 to 20 do s := s + s;\n";

// Format repeating one argument of a million characters range(0) times.
void formatRepeatsArgument(benchmark::State& state)
{
    const QByteArray script =
        "var s: String; i: Integer;\nbegin\n" + megaText + " Memo1.Text := Copy(Format('" +
        QByteArray("%0:s").repeated(state.range(0)) + "', [s]), 1, 10);\nend.";
    reproduce(state, scripted(memoBand("m"), script));
}
BENCHMARK(formatRepeatsArgument)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

// QuotedStr doubling a million quotes range(0) times.
void quotedStrDoubling(benchmark::State& state)
{
    const QByteArray script = "var s: String; i: Integer;\nbegin\n s := Chr(39);\n"
                              " for i := 1 to 20 do s := s + s;\n for i := 1 to " +
                              QByteArray::number(state.range(0)) +
                              " do s := QuotedStr(s);\n Memo1.Text := Copy(s, 1, 10);\nend.";
    reproduce(state, scripted(memoBand("m"), script));
}
BENCHMARK(quotedStrDoubling)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each level of a recursion keeps 40 fresh texts of half a million characters; range(0)
// levels.
void liveTextsPerLevel(benchmark::State& state)
{
    QByteArray locals = "var s";
    QByteArray fill;
    for (int i = 0; i < 40; ++i) {
        locals += ", a" + QByteArray::number(i);
        fill += " a" + QByteArray::number(i) + " := s + IntToStr(" + QByteArray::number(i) + ");\n";
    }
    const QByteArray script = "procedure P(n: Integer);\n" + locals +
                              ": String; i: Integer;\nbegin\n s := 'x';\n for i := 1 to 19 do "
                              "s := s + s;\n" +
                              fill + " if n > 0 then P(n - 1);\nend;\nbegin\n P(" +
                              QByteArray::number(state.range(0)) + ");\nend.";
    reproduce(state, scripted(memoBand("m"), script));
}
BENCHMARK(liveTextsPerLevel)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);

// A data band of zero height: every record lands on the one page.
void zeroHeightBand(benchmark::State& state)
{
    const QByteArray band = "<TfrxMasterData Name=\"MasterData1\" Width=\"226\" Height=\"0\" "
                            "RowCount=\"" +
                            QByteArray::number(state.range(0)) +
                            "\"><TfrxMemoView Name=\"Memo1\" Width=\"200\" Height=\"20\" "
                            "Text=\"[Line#] lorem ipsum dolor sit amet\"/></TfrxMasterData>";
    reproduce(state, page(band));
}
BENCHMARK(zeroHeightBand)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

// range(0) distinct pictures of 2000 x 2000 pixels in boxes of 20 x 20 report pixels.
void bigPictures(benchmark::State& state)
{
    QByteArray views;
    for (int i = 0; i < state.range(0); ++i) {
        views += "<TfrxPictureView Name=\"Pic" + QByteArray::number(i) + "\" Left=\"" +
                 QByteArray::number(i % 8 * 25) + "\" Top=\"" + QByteArray::number(i / 8 * 25) +
                 "\" Width=\"20\" Height=\"20\"/>";
    }
    TfrxReport report;
    QString error;
    const QByteArray band = "<TfrxMasterData Name=\"MasterData1\" Width=\"226\" Height=\"140\" "
                            "RowCount=\"1\">" +
                            views + "</TfrxMasterData>";
    if (!report.LoadFromData(page(band), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (int i = 0; i < state.range(0); ++i) {
        QImage image(2000, 2000, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(0x102030 * (i + 1)));
        for (int k = 0; k < 200; ++k)
            image.setPixel(k * 7, k * 9, 0xff000000u + uint(i));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        auto* view = dynamic_cast<TfrxPictureView*>(report.FindObject("Pic" + QString::number(i)));
        view->setImageData(png);
    }
    reproduce(state, report);
}
BENCHMARK(bigPictures)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(1);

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
