#include "report/script/FloatFormatter.h"
#include "report/script/ScriptEngine.h"

#include <benchmark/benchmark.h>

namespace {

// One record of a label: a few fields and variables, as the renderer would answer.
class RecordContext : public IScriptContext
{
public:
    int line = 1;

    bool fieldValue(const QString& source, const QString& field, ScriptValue* value) override
    {
        if (source != QLatin1String("Items"))
            return false;
        if (field == QStringLiteral("名称"))
            *value = ScriptValue::fromString(QStringLiteral("螺栓 M8x40"));
        else if (field == QLatin1String("Price"))
            *value = ScriptValue::fromFloat(12.5 + line);
        else if (field == QLatin1String("Code"))
            *value = ScriptValue::fromString(QStringLiteral("6901234567892"));
        else
            return false;
        return true;
    }
    bool variableExpression(const QString& name, QString* expression) override
    {
        if (name.compare(QLatin1String("Shop"), Qt::CaseInsensitive) != 0)
            return false;
        *expression = QStringLiteral("'Ferrovane 门店'");
        return true;
    }
    bool systemVariable(const QString& name, ScriptValue* value) override
    {
        if (name.compare(QLatin1String("Line#"), Qt::CaseInsensitive) != 0)
            return false;
        *value = ScriptValue::fromInteger(line);
        return true;
    }
};

const QString LabelText =
    QStringLiteral("[<Shop>]\r\n品名：[Items.\"名称\"]\r\n单价：[<Items.\"Price\"> #n%2.2f] 元\r\n"
                   "条码：[Items.\"Code\"]  第[Line#]行  [FormatDateTime('yyyy-mm-dd', Date)]");

void BM_ExpandLabelText(benchmark::State& state)
{
    RecordContext context;
    ScriptEngine engine;
    engine.setContext(&context);
    ScriptEngine::TextOptions options;
    QString out;
    if (!engine.expandText(LabelText, options, &out)) {
        state.SkipWithError(qPrintable(engine.errors().join(QLatin1Char('\n'))));
        return;
    }
    for (auto _ : state) {
        ++context.line;
        engine.expandText(LabelText, options, &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExpandLabelText);

void BM_EvaluateArithmetic(benchmark::State& state)
{
    ScriptEngine engine;
    ScriptValue value;
    for (auto _ : state) {
        engine.evaluate(QStringLiteral("IIF(3 * (4 + 5) div 2 > 10, Copy('abcdef', 2, 3), 'x')"),
                        &value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateArithmetic);

void BM_FormatFloat(benchmark::State& state)
{
    const FormatSettings settings;
    double v = 1234.5;
    for (auto _ : state) {
        QString s = FloatFormatter::formatFloat(QStringLiteral("#,##0.00"), v, settings);
        benchmark::DoNotOptimize(s);
        v += 0.01;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloat);

} // namespace

BENCHMARK_MAIN();
