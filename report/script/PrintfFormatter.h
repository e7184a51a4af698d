#pragma once

#include "report/script/FormatSettings.h"
#include "report/script/ScriptValue.h"

#include <QList>
#include <QString>

// The scripts' Format: "%[index:][-][width][.precision]type" with the types
// d u e f g n m p s x, "%%" for a percent sign and '*' taking a width or precision
// from the arguments.
class PrintfFormatter
{
public:
    // False with a reason when a directive does not fit its argument or arguments run out.
    static bool format(const QString& format, const QList<ScriptValue>& args,
                       const FormatSettings& settings, QString* result, QString* error);
};
