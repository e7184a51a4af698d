#include "report/script/ScriptEngine.h"

#include "report/script/ScriptError.h"
#include "report/script/ScriptEvaluator.h"
#include "report/script/ScriptNode.h"
#include "report/script/ScriptParser.h"
#include "report/script/TemplateScanner.h"
#include "report/script/TextBound.h"

#include <exception>

namespace {

// Parsed expressions kept; memo texts of a label repeat for every record.
constexpr int MaxCachedExpressions = 4096;
// One failing memo repeated for thousands of records must not grow the list without end.
constexpr int MaxErrors = 1000;

QString describe(const QString& where, const QString& expression, int position,
                 const QString& message)
{
    const QString text = QStringLiteral("error in expression \"%1\" at position %2: %3")
                             .arg(expression)
                             .arg(position + 1)
                             .arg(message);
    return where.isEmpty() ? text : where + QStringLiteral(": ") + text;
}

} // namespace

ScriptEngine::ScriptEngine() = default;
ScriptEngine::~ScriptEngine() = default;

bool ScriptEngine::addFunction(const QString& declaration, const QString& category,
                               const QString& description, QString* error)
{
    return m_userFunctions.add(declaration, category, description, error);
}

std::shared_ptr<const ScriptNode> ScriptEngine::parse(const QString& expression, QString* error)
{
    if (const auto it = m_cache.constFind(expression); it != m_cache.constEnd())
        return it.value();
    try {
        std::shared_ptr<const ScriptNode> node = ScriptParser::parse(expression);
        if (m_cache.size() >= MaxCachedExpressions)
            m_cache.clear();
        m_cache.insert(expression, node);
        return node;
    } catch (const ScriptError& e) {
        *error = QStringLiteral("position %1: %2").arg(e.position + 1).arg(e.message);
    }
    return nullptr;
}

void ScriptEngine::addError(const QString& message)
{
    if (m_errors.size() < MaxErrors && (m_errors.isEmpty() || m_errors.last() != message))
        m_errors << message;
}

bool ScriptEngine::evaluate(const QString& expression, ScriptValue* value, QString* error)
{
    return evaluateAt(expression, QString(), value, error);
}

bool ScriptEngine::evaluateAt(const QString& expression, const QString& where, ScriptValue* value,
                              QString* error)
{
    QString message;
    try {
        std::shared_ptr<const ScriptNode> node = m_cache.value(expression);
        if (!node) {
            node = ScriptParser::parse(expression);
            if (m_cache.size() >= MaxCachedExpressions)
                m_cache.clear();
            m_cache.insert(expression, node);
        }
        ScriptEvaluator evaluator(*this);
        m_budget.startEvaluation();
        *value = evaluator.evaluate(*node);
        return true;
    } catch (const ScriptError& e) {
        message = describe(where, expression, e.position, e.message);
    } catch (const std::exception& e) {
        message = describe(where, expression, 0, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        message = describe(where, expression, 0, QStringLiteral("evaluation failed"));
    }
    *value = ScriptValue();
    addError(message);
    if (error)
        *error = message;
    return false;
}

QString ScriptEngine::valueToText(const ScriptValue& value) const
{
    return value.toString(m_settings);
}

bool ScriptEngine::formatValue(const ScriptValue& value, QChar kind, const QString& format,
                               const DisplayFormat& base, bool hideZeros, QString* text,
                               QString* error) const
{
    DisplayFormat display = base;
    if (!kind.isNull()) {
        display.kind = kind == QLatin1Char('n')   ? DisplayFormat::Kind::Numeric
                       : kind == QLatin1Char('d') ? DisplayFormat::Kind::DateTime
                                                  : DisplayFormat::Kind::Boolean;
        display.formatStr = format;
    }
    if (hideZeros) {
        const bool number = value.type() == ScriptValue::Type::Integer ||
                            value.type() == ScriptValue::Type::Float ||
                            (value.type() == ScriptValue::Type::String &&
                             display.kind == DisplayFormat::Kind::Numeric && value.isNumberLike());
        if (number && value.toFloat() == 0.0) {
            text->clear();
            return true;
        }
    }
    return display.apply(value, m_settings, text, error);
}

bool ScriptEngine::expandText(const QString& text, const TextOptions& options, QString* result)
{
    const QString key = options.delimiters + QChar(0) + text;
    auto it = m_templates.constFind(key);
    if (it == m_templates.constEnd()) {
        if (m_templates.size() >= MaxCachedExpressions)
            m_templates.clear();
        it = m_templates.insert(key, TemplateScanner::split(text, options.delimiters));
    }
    const QList<TemplateScanner::Segment> segments = it.value();
    QString out;
    bool ok = true;
    qsizetype expressionIndex = -1;
    // A field repeated in a text could expand a small format to gigabytes: the expanded
    // text is held to the text bound before each piece is added.
    const auto append = [&](const QString& piece) {
        if (TextBound::fits(out.size() + piece.size())) {
            out += piece;
            return true;
        }
        addError(QStringLiteral("%1: the expanded text would be longer than %2 characters")
                     .arg(options.where.isEmpty() ? QStringLiteral("text") : options.where)
                     .arg(TextBound::MaxLength));
        return false;
    };
    for (const TemplateScanner::Segment& segment : segments) {
        // A text of many pieces is one long step: the job's deadline holds inside it.
        if (QString late; !m_budget.checkTime(&late)) {
            addError(QStringLiteral("%1: %2").arg(
                options.where.isEmpty() ? QStringLiteral("text") : options.where, late));
            *result = QString();
            return false;
        }
        if (!segment.isExpression) {
            if (!append(segment.text)) {
                *result = QString();
                return false;
            }
            continue;
        }
        ++expressionIndex;
        const std::optional<DisplayFormat>& own = expressionIndex < options.formats.size()
                                                      ? options.formats.at(expressionIndex)
                                                      : std::optional<DisplayFormat>();
        ScriptValue value;
        if (!evaluateAt(segment.text, options.where, &value, nullptr)) {
            if (!append(segment.source)) {
                *result = QString();
                return false;
            }
            ok = false;
            continue;
        }
        QString formatted;
        QString error;
        const DisplayFormat& base = own ? *own : options.displayFormat;
        if (!formatValue(value, segment.formatKind, segment.format, base, options.hideZeros,
                         &formatted, &error)) {
            // One unreadable format must not sink the whole job.
            const QString format = segment.formatKind.isNull() ? base.formatStr : segment.format;
            const QString warning =
                QStringLiteral("%1: display format \"%2\" cannot be applied (%3); the value "
                               "prints unformatted")
                    .arg(options.where.isEmpty() ? QStringLiteral("text") : options.where, format,
                         error);
            if (m_warnings.size() < MaxErrors && !m_warnings.contains(warning))
                m_warnings << warning;
            formatted = value.toString(base.effectiveSettings(m_settings));
        }
        if (!append(formatted)) {
            *result = QString();
            return false;
        }
    }
    *result = out;
    return ok;
}
