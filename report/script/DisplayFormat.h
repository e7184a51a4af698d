#pragma once

#include "report/script/FormatSettings.h"
#include "report/script/ScriptValue.h"

#include <QString>

// The display format of a memo view: how the value of each expression in its text
// becomes text. Numbers use Format ("%2.2n", "%d") when the format string holds a '%',
// FormatFloat ("#,##0.00", "0.###;-0.###;zero") otherwise; date-times FormatDateTime;
// booleans "false text,true text". Values of another kind pass as plain text.
class DisplayFormat
{
public:
    enum class Kind
    {
        Text,
        Numeric,
        DateTime,
        Boolean
    };

    Kind kind = Kind::Text;
    QString formatStr;
    // As the element writes them; empty means: take the separator from the engine's format
    // settings. The first character is the separator.
    QString decimalSeparator;
    QString thousandSeparator;
    // False when the element carried no format of its own (the report model's reading).
    bool isSet = false;

    bool operator==(const DisplayFormat&) const = default;

    // The kind from its name in a report file ("fkNumeric") or its number ("1").
    static Kind kindFromName(const QString& name, bool* ok = nullptr);

    // Formats value. False with a reason when the format string cannot be applied to it.
    bool apply(const ScriptValue& value, const FormatSettings& settings, QString* text,
               QString* error) const;

    // The settings with this format's separators in place; the thousands separator is
    // never the decimal separator.
    FormatSettings effectiveSettings(const FormatSettings& settings) const;

    // A Format string with a decimal comma before its precision ("%2,2m") read as the
    // decimal point it stands for.
    static QString normalizedFormatStr(const QString& formatStr);
};
