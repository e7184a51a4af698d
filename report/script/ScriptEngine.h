#pragma once

// Expression engine of the report: evaluates expressions and expands memo texts.
//
// Usage (the renderer implements IScriptContext over the running report):
//
//     ScriptEngine engine;
//     engine.setContext(&myContext);
//     engine.addFunction("function UpperNum(number:Real):String", "自定义函数",
//                        "人民币大写金额转换函数");
//     engine.setUserFunctionHandler([](const QString& name, const QList<ScriptValue>& args,
//                                      ScriptValue* result, QString* error) {
//         if (name.compare("UpperNum", Qt::CaseInsensitive) != 0)
//             return true;                   // no value: *result stays null
//         *result = ScriptValue::fromString(toUpperNum(args.at(0).toFloat()));
//         return true;                       // false with *error set fails the expression
//     });
//
//     ScriptEngine::TextOptions options;     // per memo view
//     options.delimiters = "[,]";            // the report's ExpressionDelimiters
//     options.displayFormat = memoFormat;    // DisplayFormat of the memo
//     options.formats = {std::nullopt, qty}; // its <Formats>, one per expression
//     options.hideZeros = memoHideZeros;
//     options.where = "Memo1";               // named in error messages
//     QString text;
//     if (!engine.expandText("Qty: [<Items.\"数量\"> #n%2.2f]", options, &text))
//         stopPreparing(engine.errors());    // readable messages, nothing thrown
//
//     ScriptValue value;                     // a barcode's Expression, no brackets
//     QString error;
//     if (!engine.evaluate("<Items.\"Code\">", &value, &error)) ...
//
// Nothing escapes as an exception; every failure is returned and also appended to
// errors() until clearErrors().

#include "report/script/DisplayFormat.h"
#include "report/script/FormatSettings.h"
#include "report/script/IScriptContext.h"
#include "report/script/ScriptBudget.h"
#include "report/script/ScriptValue.h"
#include "report/script/TemplateScanner.h"
#include "report/script/UserFunctionList.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ScriptNode;

// Evaluates expressions and memo texts against a context, with the built-in function
// library and the announced user functions. Parsed expressions are cached by text.
class ScriptEngine
{
public:
    // Answers a call of an announced user function: name as written in the call, the
    // arguments converted to the declared types. Return true with *result (left null for
    // "no value"), or false with *error to fail the expression.
    using UserFunctionHandler = std::function<bool(
        const QString& name, const QList<ScriptValue>& args, ScriptValue* result, QString* error)>;

    struct TextOptions
    {
        // The report's ExpressionDelimiters: opening and closing text split by a comma.
        QString delimiters = QStringLiteral("[,]");
        DisplayFormat displayFormat;
        // Formats by expression number (0-based, in text order); an expression past the end
        // of the list or with an empty entry takes displayFormat.
        QList<std::optional<DisplayFormat>> formats;
        // Zero numbers show as empty text.
        bool hideZeros = false;
        // Names the object in error messages, e.g. "Memo1".
        QString where;
    };

    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // Not owned; may be null (then fields and variables are unknown).
    void setContext(IScriptContext* context) { m_context = context; }
    IScriptContext* context() const { return m_context; }

    void setFormatSettings(const FormatSettings& settings) { m_settings = settings; }
    const FormatSettings& formatSettings() const { return m_settings; }

    // AddFunction: announce a user function. False with a reason for a bad declaration.
    bool addFunction(const QString& declaration, const QString& category = QString(),
                     const QString& description = QString(), QString* error = nullptr);
    const UserFunctionList& userFunctions() const { return m_userFunctions; }
    void setUserFunctionHandler(UserFunctionHandler handler) { m_handler = std::move(handler); }

    // Evaluates one expression. False with a message naming the expression and the
    // position (also appended to errors()).
    bool evaluate(const QString& expression, ScriptValue* value, QString* error = nullptr);

    // Expands a memo text: every expression between the delimiters is replaced by its
    // value, formatted by an inline format ("#n%2.2f", "#d yyyy-mm-dd", "#b否,是") or the
    // display format. Delimiters inside quotes do not count; nested brackets balance; an
    // opening delimiter without its closing one stays as text. On failure *text holds the
    // text with failing expressions left as written, and the result is false. A format that
    // cannot be applied is no failure: that value prints unformatted and warnings() names
    // the object and the format.
    bool expandText(const QString& text, const TextOptions& options, QString* result);

    // The value as plain text with the engine's format settings.
    QString valueToText(const ScriptValue& value) const;

    // Steps and time all evaluations may take; built-in limits unless replaced.
    ScriptBudget& budget() { return m_budget; }
    void setBudget(const ScriptBudget& budget) { m_budget = budget; }

    // Messages of failed evaluations since the last clearErrors(), oldest first.
    const QStringList& errors() const { return m_errors; }
    void clearErrors() { m_errors.clear(); }

    // Display formats that could not be applied (their values print unformatted), each
    // once, since the last clearWarnings().
    const QStringList& warnings() const { return m_warnings; }
    void clearWarnings() { m_warnings.clear(); }

    // Largest nesting of variables whose values refer to other variables.
    static constexpr int MaxVariableDepth = 64;

private:
    friend class ScriptEvaluator;

    std::shared_ptr<const ScriptNode> parse(const QString& expression, QString* error);
    bool evaluateAt(const QString& expression, const QString& where, ScriptValue* value,
                    QString* error);
    void addError(const QString& message);
    bool formatValue(const ScriptValue& value, QChar kind, const QString& format,
                     const DisplayFormat& base, bool hideZeros, QString* text,
                     QString* error) const;

    IScriptContext* m_context = nullptr;
    FormatSettings m_settings;
    UserFunctionList m_userFunctions;
    UserFunctionHandler m_handler;
    QHash<QString, std::shared_ptr<const ScriptNode>> m_cache;
    QHash<QString, QList<TemplateScanner::Segment>> m_templates;
    QStringList m_errors;
    ScriptBudget m_budget;
    QStringList m_warnings;
};
