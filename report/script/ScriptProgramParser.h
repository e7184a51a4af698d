#pragma once

#include "report/script/ScriptParser.h"
#include "report/script/ScriptProgram.h"

#include <memory>

// Reads a report's script (the Pascal dialect of the formats): "uses", var and const
// sections, procedures and functions with parameters and local declarations, and the main
// "begin ... end." block. Statements: assignment, calls, if, case, while, repeat, for,
// with, begin ... end, exit, break, continue. Expressions are the expression language's,
// with object members (Memo1.Font.Size), methods (Memo1.Memo.Add('x')) and items
// (Report.Variables['x']).
class ScriptProgramParser : private ScriptParser
{
public:
    // Throws ScriptError at the first fault.
    static std::unique_ptr<ScriptProgram> parse(const QString& text);

    // Blocks nested in blocks (statements inside statements).
    static constexpr int MaxStatementNesting = 200;

private:
    explicit ScriptProgramParser(const QString& text) : ScriptParser(text) {}

    NodePtr identifier() override;
    // Members, methods and items after an operand; afterDot when a '.' was just read.
    NodePtr postfix(NodePtr base, bool afterDot);

    bool isWord(const char* word) const;
    void expectWord(const char* word);
    QString name(const char* what);
    QString typeName();
    [[noreturn]] void expected(const QString& what) const;

    void declarations(std::vector<ScriptDeclaration>* variables,
                      std::vector<ScriptDeclaration>* constants, bool allowRoutines);
    void variableSection(std::vector<ScriptDeclaration>* out);
    void constSection(std::vector<ScriptDeclaration>* out);
    void routine(bool isFunction);
    void parameters(ScriptRoutine* routine);

    using StatementPtr = std::unique_ptr<ScriptStatement>;
    StatementPtr block();
    StatementPtr statement();
    StatementPtr simpleStatement();
    StatementPtr ifStatement();
    StatementPtr caseStatement();
    StatementPtr whileStatement();
    StatementPtr repeatStatement();
    StatementPtr forStatement();
    StatementPtr withStatement();
    std::vector<StatementPtr> statementList(const char* end1, const char* end2 = nullptr);

    ScriptProgram* m_program = nullptr;
    int m_statementDepth = 0;
};
