#include "common/TUDesCrypt.h"
#include "common/TUMD5Crypt.h"
#include "common/ZlibStream.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// Half random, half repetitive: label data lies somewhere between.
QByteArray sample(qsizetype size)
{
    QByteArray data;
    data.reserve(size);
    QRandomGenerator random(42);
    while (data.size() < size / 2)
        data.append(static_cast<char>(random.bounded(256)));
    const QByteArray line = QByteArrayLiteral("标签 label 0123456789\r\n");
    while (data.size() < size)
        data.append(line);
    data.truncate(size);
    return data;
}

void md5(benchmark::State& state)
{
    const QByteArray data = sample(state.range(0));
    for (auto _ : state) {
        MD5Context context;
        TUMD5Crypt::MD5Init(context);
        TUMD5Crypt::MD5Update(context, data.constData(), static_cast<std::uint32_t>(data.size()));
        MD5Digest digest{};
        TUMD5Crypt::MD5Final(context, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(md5)->Arg(64)->Arg(1 << 20);

void desText(benchmark::State& state)
{
    const QString text = QString::fromLatin1(sample(state.range(0)).toHex().left(state.range(0)));
    TUDesCrypt des;
    for (auto _ : state) {
        const QString cipher = des.EnCrypt(text, QStringLiteral("Fv8Key#1"));
        benchmark::DoNotOptimize(des.DeCrypt(cipher, QStringLiteral("Fv8Key#1")));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(desText)->Arg(16)->Arg(64 * 1024);

void compress(benchmark::State& state)
{
    const QByteArray data = sample(10 * 1024 * 1024);
    QByteArray out;
    for (auto _ : state)
        ZlibStream::compress(data, out, static_cast<int>(state.range(0)));
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["ratio"] = double(out.size()) / double(data.size());
}
BENCHMARK(compress)->DenseRange(clNone, clMax)->Unit(benchmark::kMillisecond);

void decompress(benchmark::State& state)
{
    const QByteArray data = sample(10 * 1024 * 1024);
    QByteArray packed;
    ZlibStream::compress(data, packed, clDefault);
    QByteArray out;
    for (auto _ : state)
        ZlibStream::decompress(packed, out);
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(decompress)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
