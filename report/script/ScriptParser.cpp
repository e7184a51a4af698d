#include "report/script/ScriptParser.h"

#include "report/script/ScriptError.h"

#include <QRegularExpression>

namespace {

using Op = ScriptNode::Op;

// Keeps the depth of nested operands in bounds, so a hostile text cannot exhaust the stack.
class DepthGuard
{
public:
    DepthGuard(int* depth, int position) : m_depth(depth)
    {
        if (++*m_depth > ScriptParser::MaxNesting)
            throw ScriptError{position, QStringLiteral("expression is nested too deeply")};
    }
    ~DepthGuard() { --*m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int* m_depth;
};

// Long operator chains ("1+1+1...") build deep trees without deep parsing; the evaluator
// walks them recursively, so their depth is bounded too.
void setDepth(ScriptNode* node)
{
    int depth = 0;
    for (const auto& child : node->children)
        depth = qMax(depth, child->depth);
    node->depth = depth + 1;
    if (node->depth > ScriptParser::MaxTreeDepth)
        throw ScriptError{node->position, QStringLiteral("expression is nested too deeply")};
}

} // namespace

ScriptParser::ScriptParser(const QString& expression) : m_lexer(expression) {}

void ScriptParser::checkDepth(ScriptNode* node)
{
    setDepth(node);
}

std::unique_ptr<ScriptNode> ScriptParser::parse(const QString& expression)
{
    ScriptParser parser(expression);
    parser.advance();
    if (parser.m_token.type == ScriptLexer::Type::End)
        throw ScriptError{0, QStringLiteral("expression is empty")};
    NodePtr node = parser.expression();
    if (parser.m_token.type != ScriptLexer::Type::End)
        parser.unexpected();
    return node;
}

bool ScriptParser::isSymbol(const char* text) const
{
    return m_token.type == ScriptLexer::Type::Symbol && m_token.text == QLatin1String(text);
}

void ScriptParser::expect(const char* text)
{
    if (!isSymbol(text)) {
        if (m_token.type == ScriptLexer::Type::End)
            throw ScriptError{m_token.position,
                              QStringLiteral("'%1' expected at the end").arg(QLatin1String(text))};
        throw ScriptError{
            m_token.position,
            QStringLiteral("'%1' expected instead of '%2'").arg(QLatin1String(text), m_token.text)};
    }
    advance();
}

void ScriptParser::unexpected() const
{
    if (m_token.type == ScriptLexer::Type::End)
        throw ScriptError{m_token.position, QStringLiteral("unexpected end of expression")};
    QString what = m_token.text;
    if (m_token.type == ScriptLexer::Type::Number || m_token.type == ScriptLexer::Type::String)
        what = m_token.value.toString();
    throw ScriptError{m_token.position, QStringLiteral("unexpected '%1'").arg(what)};
}

ScriptParser::NodePtr ScriptParser::binary(Op op, int position, NodePtr left, NodePtr right)
{
    auto node = std::make_unique<ScriptNode>();
    node->kind = ScriptNode::Kind::Binary;
    node->op = op;
    node->position = position;
    node->children.push_back(std::move(left));
    node->children.push_back(std::move(right));
    setDepth(node.get());
    return node;
}

ScriptParser::NodePtr ScriptParser::leftAssociative(std::span<const OpSymbol> ops,
                                                    NodePtr (ScriptParser::*operand)())
{
    NodePtr left = (this->*operand)();
    for (;;) {
        Op op = Op::None;
        for (const auto& [text, o] : ops)
            if (isSymbol(text))
                op = o;
        if (op == Op::None)
            return left;
        const int pos = m_token.position;
        advance();
        left = binary(op, pos, std::move(left), (this->*operand)());
    }
}

ScriptParser::NodePtr ScriptParser::expression()
{
    static constexpr OpSymbol ops[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt},
                                       {">", Op::Gt}, {"<=", Op::Le}, {">=", Op::Ge}};
    return leftAssociative(ops, &ScriptParser::simple);
}

ScriptParser::NodePtr ScriptParser::simple()
{
    static constexpr OpSymbol ops[] = {
        {"+", Op::Add}, {"-", Op::Sub}, {"or", Op::Or}, {"xor", Op::Xor}};
    return leftAssociative(ops, &ScriptParser::term);
}

ScriptParser::NodePtr ScriptParser::term()
{
    static constexpr OpSymbol ops[] = {{"*", Op::Mul},   {"/", Op::Div},   {"div", Op::IntDiv},
                                       {"mod", Op::Mod}, {"and", Op::And}, {"shl", Op::Shl},
                                       {"shr", Op::Shr}};
    return leftAssociative(ops, &ScriptParser::factor);
}

ScriptParser::NodePtr ScriptParser::factor()
{
    DepthGuard guard(&m_depth, m_token.position);
    Op op = Op::None;
    if (isSymbol("not"))
        op = Op::Not;
    else if (isSymbol("-"))
        op = Op::Neg;
    else if (isSymbol("+"))
        op = Op::Plus;
    if (op == Op::None)
        return primary();
    auto node = std::make_unique<ScriptNode>();
    node->kind = ScriptNode::Kind::Unary;
    node->op = op;
    node->position = m_token.position;
    advance();
    node->children.push_back(factor());
    setDepth(node.get());
    return node;
}

std::vector<ScriptParser::NodePtr> ScriptParser::list(const QString& close)
{
    std::vector<NodePtr> items;
    if (m_token.type == ScriptLexer::Type::Symbol && m_token.text == close) {
        advance();
        return items;
    }
    for (;;) {
        items.push_back(expression());
        if (isSymbol(","))
            advance();
        else if (m_token.type == ScriptLexer::Type::Symbol && m_token.text == close)
            break;
        else if (m_token.type == ScriptLexer::Type::End)
            throw ScriptError{m_token.position,
                              QStringLiteral("'%1' expected at the end").arg(close)};
        else
            unexpected();
    }
    advance();
    return items;
}

ScriptParser::NodePtr ScriptParser::primary()
{
    DepthGuard guard(&m_depth, m_token.position);
    const ScriptLexer::Token token = m_token;
    switch (token.type) {
    case ScriptLexer::Type::Number:
    case ScriptLexer::Type::String: {
        auto node = std::make_unique<ScriptNode>();
        node->position = token.position;
        node->value = token.value;
        advance();
        return node;
    }
    case ScriptLexer::Type::Identifier:
        return identifier();
    case ScriptLexer::Type::Symbol:
        if (token.text == QLatin1String("(")) {
            advance();
            NodePtr inner = expression();
            expect(")");
            return inner;
        }
        if (token.text == QLatin1String("[")) {
            advance();
            auto node = std::make_unique<ScriptNode>();
            node->kind = ScriptNode::Kind::List;
            node->position = token.position;
            node->children = list(QStringLiteral("]"));
            setDepth(node.get());
            return node;
        }
        if (token.text == QLatin1String("<") || token.text == QLatin1String("<>") ||
            token.text == QLatin1String("<="))
            return reference(m_lexer.reference(token.position));
        break;
    default:
        break;
    }
    unexpected();
}

ScriptParser::NodePtr ScriptParser::reference(const ScriptLexer::Token& token)
{
    advance();
    static const QRegularExpression quotedField(QStringLiteral("^(.+?)\\.\"(.*)\"$"));
    const QString content = token.text.trimmed();
    if (content.isEmpty())
        throw ScriptError{token.position, QStringLiteral("empty '<>' reference")};
    auto node = std::make_unique<ScriptNode>();
    node->position = token.position;
    node->bracketed = true;
    const auto m = quotedField.match(content);
    if (m.hasMatch()) {
        node->kind = ScriptNode::Kind::Field;
        node->name = m.captured(1).trimmed();
        node->field = m.captured(2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return node;
    }
    const int dot = content.indexOf(QLatin1Char('.'));
    if (dot > 0 && dot < content.size() - 1) {
        node->kind = ScriptNode::Kind::Field;
        node->dotted = true;
        node->name = content.left(dot).trimmed();
        node->field = content.mid(dot + 1).trimmed();
        return node;
    }
    node->kind = ScriptNode::Kind::Variable;
    node->name = content;
    return node;
}

ScriptParser::NodePtr ScriptParser::identifier()
{
    const ScriptLexer::Token token = m_token;
    advance();
    auto node = std::make_unique<ScriptNode>();
    node->position = token.position;
    node->name = token.text;
    if (isSymbol("(")) {
        advance();
        node->kind = ScriptNode::Kind::Call;
        node->children = list(QStringLiteral(")"));
        setDepth(node.get());
        return node;
    }
    if (isSymbol(".")) {
        advance();
        node->kind = ScriptNode::Kind::Field;
        if (m_token.type == ScriptLexer::Type::String && m_token.doubleQuoted) {
            node->field = m_token.value.toString();
        } else if (m_token.type == ScriptLexer::Type::Identifier) {
            node->field = m_token.text;
            node->dotted = true;
        } else {
            throw ScriptError{m_token.position,
                              QStringLiteral("field name expected after '%1.'").arg(token.text)};
        }
        advance();
        return node;
    }
    node->kind = ScriptNode::Kind::Variable;
    return node;
}
