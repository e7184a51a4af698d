#pragma once

#include "report/script/FormatSettings.h"
#include "report/script/ScriptValue.h"

#include <QList>
#include <QString>
#include <QStringList>

// The built-in function library: strings (Copy, Pos, Length, Trim, UpperCase, ...),
// conversions (IntToStr, StrToFloat, FormatFloat, FormatDateTime, Format, ...), numbers
// (Round, Trunc, Abs, ...) and dates (Date, Now, DateToStr, EncodeDate, ...). IIF is
// the evaluator's own, since only the chosen branch is evaluated.
class ScriptFunctions
{
public:
    using Impl = bool (*)(const QList<ScriptValue>& args, const FormatSettings& settings,
                          ScriptValue* result, QString* error);
    struct Builtin
    {
        const char* name;
        int minArgs;
        int maxArgs;
        Impl impl;
    };

    // The function of that name in any letter case, or null.
    static const Builtin* find(const QString& name);
    static QStringList names();
};
