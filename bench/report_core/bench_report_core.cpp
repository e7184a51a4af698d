// Loading and saving report files, and filling tables from label requests.
#include "plugins/label/TJSONDB.h"
#include "plugins/label/TLabelBinding.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxReport.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(FERROVANE_SHARED_FIXTURES "/fr3/") + QString::fromUtf8(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void loadFile(benchmark::State& state, const char* name)
{
    const QByteArray bytes = fixture(name);
    if (bytes.isEmpty()) {
        state.SkipWithError("fixture absent");
        return;
    }
    for (auto _ : state) {
        TfrxReport r;
        benchmark::DoNotOptimize(r.LoadFromData(bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void saveFile(benchmark::State& state, const char* name)
{
    TfrxReport r;
    if (!r.LoadFromData(fixture(name))) {
        state.SkipWithError("fixture absent");
        return;
    }
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = r.SaveToData();
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

TJSONDB::Json rows(int count)
{
    TJSONDB::Json arr = TJSONDB::Json::array();
    for (int i = 0; i < count; ++i)
        arr.push_back({{"code", "P" + std::to_string(i)},
                       {"name", "商品名称 " + std::to_string(i)},
                       {"qty", i * 0.5}});
    return arr;
}

void jsonToTable(benchmark::State& state)
{
    const TJSONDB::Json fields = TJSONDB::Json::parse(R"([
      {"fieldName":"code","fieldDes":"编码","dataType":"1","dataWidth":"20"},
      {"fieldName":"name","fieldDes":"品名","dataType":"1","dataWidth":"200"},
      {"fieldName":"qty","fieldDes":"数量","dataType":"0","dataWidth":"10"}])");
    const TJSONDB::Json data = rows(int(state.range(0)));
    for (auto _ : state) {
        TClientDataSet ds;
        QString error;
        if (!TJSONDB::JsonToClientDataSet(&fields, &data, ds, &error))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK_CAPTURE(loadFile, almacen_etiqueta_363KB, "almacen-etiqueta.fr3")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(saveFile, almacen_etiqueta_363KB, "almacen-etiqueta.fr3")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadFile, acbr_danfe_12KB, "acbr-danfe-etiqueta-nt2020.fr3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(saveFile, acbr_danfe_12KB, "acbr-danfe-etiqueta-nt2020.fr3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(jsonToTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
