#pragma once

#include "report/script/ScriptLexer.h"
#include "report/script/ScriptNode.h"

#include <memory>
#include <span>
#include <utility>

// Recursive-descent parser with Pascal precedence, loosest first:
//   = <> < > <= >=        (relational)
//   + - or xor            (additive)
//   * / div mod and shl shr
//   not, unary - and +
// Operands: literals, (expr), [expr, ...], <Source."Field">, <Variable>, Source."Field",
// identifiers and function calls.
class ScriptParser
{
public:
    // Throws ScriptError naming the position of the fault.
    static std::unique_ptr<ScriptNode> parse(const QString& expression);

    static constexpr int MaxNesting = 200;
    static constexpr int MaxTreeDepth = 2000;

protected:
    explicit ScriptParser(const QString& expression);
    virtual ~ScriptParser() = default;
    ScriptParser(const ScriptParser&) = delete;
    ScriptParser& operator=(const ScriptParser&) = delete;

    using NodePtr = std::unique_ptr<ScriptNode>;
    NodePtr expression();
    NodePtr simple();
    NodePtr term();
    NodePtr factor();
    // One precedence level: operands from the next tighter level, joined from the left by
    // any of ops.
    using OpSymbol = std::pair<const char*, ScriptNode::Op>;
    NodePtr leftAssociative(std::span<const OpSymbol> ops, NodePtr (ScriptParser::*operand)());
    NodePtr primary();
    virtual NodePtr identifier();
    NodePtr reference(const ScriptLexer::Token& token);
    std::vector<NodePtr> list(const QString& close);

    void advance() { m_token = m_lexer.next(); }
    bool isSymbol(const char* text) const;
    void expect(const char* text);
    NodePtr binary(ScriptNode::Op op, int position, NodePtr left, NodePtr right);
    // Records node's depth; throws when its tree grows too deep.
    static void checkDepth(ScriptNode* node);
    [[noreturn]] void unexpected() const;

    ScriptLexer m_lexer;
    ScriptLexer::Token m_token;
    int m_depth = 0;
};
