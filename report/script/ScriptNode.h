#pragma once

#include "report/script/ScriptValue.h"

#include <QString>

#include <memory>
#include <vector>

// One node of a parsed expression. Positions are offsets into the expression text.
class ScriptNode
{
public:
    enum class Kind
    {
        Literal,  // value
        Field,    // name = source, field = field
        Variable, // name; bracketed when written as <name>
        Call,     // name, children = arguments
        Unary,    // op, children[0]
        Binary,   // op, children[0], children[1]
        List,     // [a, b, ...]: Format's argument list, or brackets around one term
        // Scripts only:
        Member, // children[0].name
        Method, // children[0].name(children[1..])
        Index,  // children[0][children[1..]]
    };
    enum class Op
    {
        None,
        Add,
        Sub,
        Mul,
        Div,
        IntDiv,
        Mod,
        Eq,
        Ne,
        Lt,
        Gt,
        Le,
        Ge,
        And,
        Or,
        Xor,
        Shl,
        Shr,
        Not,
        Neg,
        Plus
    };

    Kind kind = Kind::Literal;
    Op op = Op::None;
    int position = 0;
    ScriptValue value;
    QString name;
    // Scripts: the name in lower case, for lookups by a case-blind name.
    QString key;
    QString field;
    bool bracketed = false;
    // Source.Field written without quotes: may also name a variable with a dot.
    bool dotted = false;
    // Levels of nodes below and including this one.
    int depth = 1;
    std::vector<std::unique_ptr<ScriptNode>> children;
};
