#include "report/script/ScriptProgramParser.h"

#include "report/script/ScriptError.h"

#include <QSet>

namespace {

using Kind = ScriptStatement::Kind;

bool isReserved(const QString& lower)
{
    static const QSet<QString> words = {
        "array", "begin",     "case",    "const",  "do",       "downto", "else",
        "end",   "except",    "finally", "for",    "function", "goto",   "if",
        "of",    "procedure", "program", "record", "repeat",   "then",   "to",
        "try",   "type",      "until",   "uses",   "var",      "while",  "with"};
    return words.contains(lower);
}

class NestingGuard
{
public:
    NestingGuard(int* depth, int position) : m_depth(depth)
    {
        if (++*m_depth > ScriptProgramParser::MaxStatementNesting)
            throw ScriptError{position, QStringLiteral("statements are nested too deeply")};
    }
    ~NestingGuard() { --*m_depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int* m_depth;
};

} // namespace

std::unique_ptr<ScriptProgram> ScriptProgramParser::parse(const QString& text)
{
    auto program = std::make_unique<ScriptProgram>();
    program->text = text;
    ScriptProgramParser parser(text);
    parser.m_program = program.get();
    parser.advance();
    if (parser.isWord("program")) {
        parser.advance();
        parser.name("program name");
        parser.expect(";");
    }
    if (parser.isWord("uses")) {
        // Unit names mean nothing here; the library is built in.
        do {
            parser.advance();
            parser.name("unit name");
        } while (parser.isSymbol(","));
        parser.expect(";");
    }
    parser.declarations(&program->variables, &program->constants, true);
    if (parser.m_token.type == ScriptLexer::Type::End)
        return program; // declarations only
    if (!parser.isWord("begin"))
        parser.expected(QStringLiteral("'begin'"));
    program->main = parser.block();
    if (!parser.isSymbol("."))
        parser.expected(QStringLiteral("'.' after the main block"));
    return program;
}

bool ScriptProgramParser::isWord(const char* word) const
{
    return m_token.type == ScriptLexer::Type::Identifier &&
           m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

void ScriptProgramParser::expectWord(const char* word)
{
    if (!isWord(word))
        expected(QStringLiteral("'%1'").arg(QLatin1String(word)));
    advance();
}

void ScriptProgramParser::expected(const QString& what) const
{
    if (m_token.type == ScriptLexer::Type::End)
        throw ScriptError{m_token.position, QStringLiteral("%1 expected at the end").arg(what)};
    QString found = m_token.text;
    if (m_token.type == ScriptLexer::Type::Number || m_token.type == ScriptLexer::Type::String)
        found = m_token.value.toString();
    throw ScriptError{m_token.position,
                      QStringLiteral("%1 expected instead of '%2'").arg(what, found)};
}

QString ScriptProgramParser::name(const char* what)
{
    if (m_token.type != ScriptLexer::Type::Identifier || isReserved(m_token.text.toLower()))
        expected(QLatin1String(what));
    const QString text = m_token.text;
    advance();
    return text;
}

QString ScriptProgramParser::typeName()
{
    if (isWord("array") || isWord("record") || isWord("set"))
        throw ScriptError{m_token.position,
                          QStringLiteral("type '%1' is not supported").arg(m_token.text)};
    QString type = name("type name");
    // String[20]: the length limit does not matter to a variant.
    if (isSymbol("[")) {
        advance();
        expression();
        expect("]");
    }
    return type;
}

void ScriptProgramParser::declarations(std::vector<ScriptDeclaration>* variables,
                                       std::vector<ScriptDeclaration>* constants,
                                       bool allowRoutines)
{
    for (;;) {
        if (isWord("var")) {
            advance();
            variableSection(variables);
        } else if (isWord("const")) {
            advance();
            constSection(constants);
        } else if (allowRoutines && (isWord("procedure") || isWord("function"))) {
            const bool isFunction = isWord("function");
            advance();
            routine(isFunction);
        } else {
            return;
        }
    }
}

void ScriptProgramParser::variableSection(std::vector<ScriptDeclaration>* out)
{
    // name1, name2: Type [= value];  ... until the next section or block
    while (m_token.type == ScriptLexer::Type::Identifier && !isReserved(m_token.text.toLower())) {
        std::vector<std::pair<QString, int>> names;
        for (;;) {
            const int position = m_token.position;
            names.emplace_back(name("variable name"), position);
            if (!isSymbol(","))
                break;
            advance();
        }
        expect(":");
        const QString type = typeName();
        NodePtr initial;
        if (isSymbol("=")) {
            advance();
            initial = expression();
        }
        expect(";");
        for (size_t i = 0; i < names.size(); ++i) {
            ScriptDeclaration d;
            d.name = names[i].first;
            d.key = d.name.toLower();
            d.typeName = type;
            d.position = names[i].second;
            if (initial && i + 1 == names.size())
                d.value = std::move(initial);
            out->push_back(std::move(d));
        }
    }
}

void ScriptProgramParser::constSection(std::vector<ScriptDeclaration>* out)
{
    while (m_token.type == ScriptLexer::Type::Identifier && !isReserved(m_token.text.toLower())) {
        ScriptDeclaration d;
        d.position = m_token.position;
        d.name = name("constant name");
        d.key = d.name.toLower();
        if (isSymbol(":")) {
            advance();
            d.typeName = typeName();
        }
        expect("=");
        d.value = expression();
        expect(";");
        out->push_back(std::move(d));
    }
}

void ScriptProgramParser::routine(bool isFunction)
{
    auto r = std::make_unique<ScriptRoutine>();
    r->position = m_token.position;
    r->name = name(isFunction ? "function name" : "procedure name");
    r->isFunction = isFunction;
    if (isSymbol("("))
        parameters(r.get());
    if (isFunction) {
        expect(":");
        r->resultType = typeName();
    }
    expect(";");
    declarations(&r->variables, &r->constants, false);
    if (isWord("procedure") || isWord("function"))
        throw ScriptError{m_token.position,
                          QStringLiteral("routines inside routines are not supported")};
    if (!isWord("begin"))
        expected(QStringLiteral("'begin'"));
    r->body = block();
    expect(";");
    const QString key = r->name.toLower();
    if (m_program->routinesByKey.contains(key))
        throw ScriptError{r->position, QStringLiteral("'%1' is declared twice").arg(r->name)};
    m_program->routinesByKey.insert(key, r.get());
    m_program->routines.push_back(std::move(r));
}

void ScriptProgramParser::parameters(ScriptRoutine* routine)
{
    advance();
    if (isSymbol(")")) {
        advance();
        return;
    }
    for (;;) {
        bool byReference = false;
        if (isWord("var") || isWord("out")) {
            byReference = true;
            advance();
        } else if (isWord("const")) {
            advance();
        }
        QStringList names;
        for (;;) {
            names << name("parameter name");
            if (!isSymbol(","))
                break;
            advance();
        }
        QString type;
        if (isSymbol(":")) {
            advance();
            type = typeName();
        }
        for (const QString& n : names)
            routine->parameters.push_back({n, n.toLower(), type, byReference});
        if (isSymbol(";")) {
            advance();
            continue;
        }
        expect(")");
        return;
    }
}

ScriptProgramParser::NodePtr ScriptProgramParser::identifier()
{
    const ScriptLexer::Token token = m_token;
    if (isReserved(token.text.toLower()))
        throw ScriptError{token.position, QStringLiteral("unexpected '%1'").arg(token.text)};
    advance();
    auto node = std::make_unique<ScriptNode>();
    node->position = token.position;
    node->name = token.text;
    node->key = token.text.toLower();
    node->kind = ScriptNode::Kind::Variable;
    if (isSymbol("(")) {
        advance();
        node->kind = ScriptNode::Kind::Call;
        node->children = list(QStringLiteral(")"));
        checkDepth(node.get());
    } else if (isSymbol(".")) {
        // Source."Field" stays a data field; Object.Member starts a member chain.
        advance();
        if (m_token.type == ScriptLexer::Type::String && m_token.doubleQuoted) {
            node->kind = ScriptNode::Kind::Field;
            node->field = m_token.value.toString();
            advance();
            return node;
        }
        return postfix(std::move(node), true);
    }
    return postfix(std::move(node), false);
}

ScriptProgramParser::NodePtr ScriptProgramParser::postfix(NodePtr base, bool afterDot)
{
    for (;;) {
        if (afterDot) {
            afterDot = false;
            if (m_token.type != ScriptLexer::Type::Identifier)
                expected(QStringLiteral("member name after '.'"));
            auto node = std::make_unique<ScriptNode>();
            node->position = m_token.position;
            node->name = m_token.text;
            node->key = m_token.text.toLower();
            node->kind = ScriptNode::Kind::Member;
            advance();
            node->children.push_back(std::move(base));
            if (isSymbol("(")) {
                advance();
                node->kind = ScriptNode::Kind::Method;
                for (auto& arg : list(QStringLiteral(")")))
                    node->children.push_back(std::move(arg));
            }
            checkDepth(node.get());
            base = std::move(node);
        } else if (isSymbol(".")) {
            advance();
            afterDot = true;
        } else if (isSymbol("[")) {
            auto node = std::make_unique<ScriptNode>();
            node->position = m_token.position;
            node->kind = ScriptNode::Kind::Index;
            advance();
            node->children.push_back(std::move(base));
            for (auto& arg : list(QStringLiteral("]")))
                node->children.push_back(std::move(arg));
            if (node->children.size() < 2)
                throw ScriptError{node->position, QStringLiteral("index expected in '[]'")};
            checkDepth(node.get());
            base = std::move(node);
        } else {
            return base;
        }
    }
}

ScriptProgramParser::StatementPtr ScriptProgramParser::block()
{
    auto s = std::make_unique<ScriptStatement>();
    s->kind = Kind::Block;
    s->position = m_token.position;
    expectWord("begin");
    s->statements = statementList("end");
    expectWord("end");
    return s;
}

std::vector<ScriptProgramParser::StatementPtr> ScriptProgramParser::statementList(const char* end1,
                                                                                  const char* end2)
{
    std::vector<StatementPtr> list;
    for (;;) {
        if (isWord(end1) || (end2 && isWord(end2)))
            return list;
        if (m_token.type == ScriptLexer::Type::End)
            expected(QStringLiteral("'%1'").arg(QLatin1String(end1)));
        list.push_back(statement());
        if (isSymbol(";")) {
            advance();
            continue;
        }
        if (isWord(end1) || (end2 && isWord(end2)))
            return list;
        expected(QStringLiteral("';'"));
    }
}

ScriptProgramParser::StatementPtr ScriptProgramParser::statement()
{
    NestingGuard guard(&m_statementDepth, m_token.position);
    if (isSymbol(";") || isWord("end") || isWord("else") || isWord("until")) {
        auto s = std::make_unique<ScriptStatement>();
        s->position = m_token.position;
        return s; // empty statement
    }
    if (isWord("begin"))
        return block();
    if (isWord("if"))
        return ifStatement();
    if (isWord("case"))
        return caseStatement();
    if (isWord("while"))
        return whileStatement();
    if (isWord("repeat"))
        return repeatStatement();
    if (isWord("for"))
        return forStatement();
    if (isWord("with"))
        return withStatement();
    static const std::pair<const char*, Kind> jumps[] = {
        {"exit", Kind::Exit}, {"break", Kind::Break}, {"continue", Kind::Continue}};
    for (const auto& [word, kind] : jumps) {
        if (isWord(word)) {
            auto s = std::make_unique<ScriptStatement>();
            s->kind = kind;
            s->position = m_token.position;
            advance();
            return s;
        }
    }
    if (isWord("try") || isWord("goto"))
        throw ScriptError{m_token.position,
                          QStringLiteral("'%1' is not supported").arg(m_token.text.toLower())};
    return simpleStatement();
}

ScriptProgramParser::StatementPtr ScriptProgramParser::simpleStatement()
{
    auto s = std::make_unique<ScriptStatement>();
    s->position = m_token.position;
    if (m_token.type != ScriptLexer::Type::Identifier)
        expected(QStringLiteral("statement"));
    NodePtr target = expression();
    if (isSymbol(":=")) {
        using NK = ScriptNode::Kind;
        if (target->kind != NK::Variable && target->kind != NK::Member && target->kind != NK::Index)
            throw ScriptError{target->position, QStringLiteral("cannot assign to this expression")};
        advance();
        s->kind = Kind::Assign;
        s->expressions.push_back(std::move(target));
        s->expressions.push_back(expression());
        return s;
    }
    using NK = ScriptNode::Kind;
    if (target->kind != NK::Call && target->kind != NK::Method && target->kind != NK::Variable &&
        target->kind != NK::Member)
        throw ScriptError{s->position, QStringLiteral("statement expected")};
    s->kind = Kind::Call;
    s->expressions.push_back(std::move(target));
    return s;
}

ScriptProgramParser::StatementPtr ScriptProgramParser::ifStatement()
{
    auto s = std::make_unique<ScriptStatement>();
    s->kind = Kind::If;
    s->position = m_token.position;
    advance();
    s->expressions.push_back(expression());
    expectWord("then");
    s->statements.push_back(statement());
    if (isWord("else")) {
        advance();
        s->statements.push_back(statement());
    }
    return s;
}

ScriptProgramParser::StatementPtr ScriptProgramParser::caseStatement()
{
    auto s = std::make_unique<ScriptStatement>();
    s->kind = Kind::Case;
    s->position = m_token.position;
    advance();
    s->expressions.push_back(expression());
    expectWord("of");
    while (!isWord("end") && !isWord("else")) {
        ScriptStatement::CaseBranch branch;
        for (;;) {
            ScriptStatement::CaseLabel label;
            label.low = expression();
            if (isSymbol("..")) {
                advance();
                label.high = expression();
            }
            branch.labels.push_back(std::move(label));
            if (!isSymbol(","))
                break;
            advance();
        }
        expect(":");
        branch.body = statement();
        s->branches.push_back(std::move(branch));
        if (isSymbol(";"))
            advance();
        else if (!isWord("end") && !isWord("else"))
            expected(QStringLiteral("';'"));
    }
    if (isWord("else")) {
        advance();
        auto otherwise = std::make_unique<ScriptStatement>();
        otherwise->kind = Kind::Block;
        otherwise->position = m_token.position;
        otherwise->statements = statementList("end");
        s->otherwise = std::move(otherwise);
    }
    expectWord("end");
    return s;
}

ScriptProgramParser::StatementPtr ScriptProgramParser::whileStatement()
{
    auto s = std::make_unique<ScriptStatement>();
    s->kind = Kind::While;
    s->position = m_token.position;
    advance();
    s->expressions.push_back(expression());
    expectWord("do");
    s->statements.push_back(statement());
    return s;
}

ScriptProgramParser::StatementPtr ScriptProgramParser::repeatStatement()
{
    auto s = std::make_unique<ScriptStatement>();
    s->kind = Kind::Repeat;
    s->position = m_token.position;
    advance();
    auto body = std::make_unique<ScriptStatement>();
    body->kind = Kind::Block;
    body->position = m_token.position;
    body->statements = statementList("until");
    s->statements.push_back(std::move(body));
    expectWord("until");
    s->expressions.push_back(expression());
    return s;
}

ScriptProgramParser::StatementPtr ScriptProgramParser::forStatement()
{
    auto s = std::make_unique<ScriptStatement>();
    s->kind = Kind::For;
    s->position = m_token.position;
    advance();
    auto variable = std::make_unique<ScriptNode>();
    variable->kind = ScriptNode::Kind::Variable;
    variable->position = m_token.position;
    variable->name = name("loop variable");
    variable->key = variable->name.toLower();
    s->expressions.push_back(std::move(variable));
    expect(":=");
    s->expressions.push_back(expression());
    if (isWord("downto")) {
        s->downto = true;
        advance();
    } else {
        expectWord("to");
    }
    s->expressions.push_back(expression());
    expectWord("do");
    s->statements.push_back(statement());
    return s;
}

ScriptProgramParser::StatementPtr ScriptProgramParser::withStatement()
{
    auto s = std::make_unique<ScriptStatement>();
    s->kind = Kind::With;
    s->position = m_token.position;
    advance();
    for (;;) {
        s->expressions.push_back(expression());
        if (!isSymbol(","))
            break;
        advance();
    }
    expectWord("do");
    s->statements.push_back(statement());
    return s;
}
