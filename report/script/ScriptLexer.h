#pragma once

#include "report/script/ScriptValue.h"

#include <QString>

// Splits an expression into tokens: numbers (12, 1.5e3, $FF), strings ('it''s', "x",
// #13 character codes joined to neighbouring strings), identifiers (letters of any script,
// digits, '_', a trailing '#' as in Page#), operators and punctuation (with the
// statement symbols := ; : .. of scripts). The parser asks
// for <...> references explicitly, since '<' is also an operator.
class ScriptLexer
{
public:
    enum class Type
    {
        End,
        Number,
        String,
        Identifier,
        Symbol,
        Reference
    };
    struct Token
    {
        Type type = Type::End;
        int position = 0;
        QString text;      // identifier, symbol (lower case for words), reference content
        ScriptValue value; // number or string
        bool doubleQuoted = false;
    };

    explicit ScriptLexer(const QString& text) : m_text(text) {}

    // Throws ScriptError on a malformed token.
    Token next();
    // Reads "<...>" starting at position (which holds '<'), quotes inside kept.
    Token reference(int position);

private:
    void skipSpace();
    Token number();
    Token string();

    const QString m_text;
    int m_pos = 0;
};
