// Expressions and memo texts. The first line is evaluated, the next three are the
// expressions of the report variables A, B and C, and the whole input is expanded as a memo.
#include "report/script/IScriptContext.h"
#include "report/script/ScriptEngine.h"
#include "tests/fuzz/FuzzQt.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

class LinesContext : public IScriptContext
{
public:
    explicit LinesContext(const QStringList& lines) : m_lines(lines) {}

    bool fieldValue(const QString& source, const QString& field, ScriptValue* value) override
    {
        if (source.isEmpty())
            return false;
        *value = field.startsWith(QLatin1Char('n')) ? ScriptValue::fromFloat(field.size() * 1.5)
                                                    : ScriptValue::fromString(field);
        return true;
    }
    bool variableExpression(const QString& name, QString* expression) override
    {
        static const QStringList names{QStringLiteral("A"), QStringLiteral("B"),
                                       QStringLiteral("C")};
        const qsizetype i = names.indexOf(name.toUpper());
        if (i < 0 || i + 1 >= m_lines.size())
            return false;
        *expression = m_lines.at(i + 1);
        return true;
    }
    bool systemVariable(const QString& name, ScriptValue* value) override
    {
        if (name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) != 0)
            return false;
        *value = ScriptValue::fromInteger(1);
        return true;
    }

private:
    QStringList m_lines;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQt::ensureCoreApp();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    LinesContext context(lines);
    ScriptEngine engine;
    engine.setContext(&context);
    engine.addFunction(QStringLiteral("function UpperNum(number:Real):String"));
    engine.setUserFunctionHandler(
        [](const QString&, const QList<ScriptValue>& args, ScriptValue* result, QString*) {
            *result = ScriptValue::fromString(QString::number(args.size()));
            return true;
        });
    ScriptValue value;
    QString error;
    if (engine.evaluate(lines.first(), &value, &error))
        engine.valueToText(value);
    QString expanded;
    engine.expandText(text, ScriptEngine::TextOptions(), &expanded);
    return 0;
}
