#pragma once

#include "report/script/ScriptNode.h"
#include "report/script/ScriptValue.h"
#include "report/script/TextBound.h"

#include <QString>

// The operators on values, with these variant rules: integers stay integers until they overflow,
// '/' gives a float, a string that reads as a number takes part in arithmetic as that number, '+'
// joins strings, a date plus a number stays a date, and/or/xor/not are logical on booleans and
// bitwise on integers. Null counts as the empty text next to a string and as zero next to a number.
class ScriptOperators
{
public:
    // The longest text '+' makes: formats and scripts come from outside, and a loop that
    // doubles a text must end with an error, not take all memory.
    static constexpr qsizetype MaxTextLength = TextBound::MaxLength;

    // False with a reason when the operator does not apply to the values.
    static bool binary(ScriptNode::Op op, const ScriptValue& a, const ScriptValue& b,
                       ScriptValue* result, QString* error);
    static bool unary(ScriptNode::Op op, const ScriptValue& a, ScriptValue* result, QString* error);
    // Three-way comparison used by the relational operators: <0, 0, >0.
    static int compare(const ScriptValue& a, const ScriptValue& b);
};
