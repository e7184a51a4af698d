#pragma once

#include "report/script/ScriptNode.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The parsed form of a report's script: global variables and constants, procedures and
// functions, and the main block. Positions are offsets into text.
struct ScriptStatement
{
    enum class Kind
    {
        Empty,
        Block,  // statements
        Assign, // expressions: target, value
        Call,   // expressions: the call (or a bare procedure name)
        If,     // expressions: condition; statements: then, else (may be null)
        Case,   // expressions: selector; branches, otherwise
        While,  // expressions: condition; statements: body
        Repeat, // expressions: condition; statements: body
        For,    // expressions: variable, first, last; statements: body
        With,   // expressions: objects; statements: body
        Exit,
        Break,
        Continue
    };
    struct CaseLabel
    {
        std::unique_ptr<ScriptNode> low;
        std::unique_ptr<ScriptNode> high; // null for a single value
    };
    struct CaseBranch
    {
        std::vector<CaseLabel> labels;
        std::unique_ptr<ScriptStatement> body;
    };

    Kind kind = Kind::Empty;
    int position = 0;
    bool downto = false;
    std::vector<std::unique_ptr<ScriptNode>> expressions;
    std::vector<std::unique_ptr<ScriptStatement>> statements;
    std::vector<CaseBranch> branches;
    std::unique_ptr<ScriptStatement> otherwise;
};

struct ScriptDeclaration
{
    QString name;
    QString key; // lower case
    QString typeName;
    int position = 0;
    std::unique_ptr<ScriptNode> value; // a constant's value or a variable's initial value
};

struct ScriptRoutine
{
    struct Parameter
    {
        QString name;
        QString key;
        QString typeName;
        bool byReference = false; // "var" parameters
    };
    QString name;
    int position = 0;
    bool isFunction = false;
    QString resultType;
    std::vector<Parameter> parameters;
    std::vector<ScriptDeclaration> variables;
    std::vector<ScriptDeclaration> constants;
    std::unique_ptr<ScriptStatement> body;
};

struct ScriptProgram
{
    QString text;
    std::vector<ScriptDeclaration> variables;
    std::vector<ScriptDeclaration> constants;
    std::vector<std::unique_ptr<ScriptRoutine>> routines;
    QHash<QString, const ScriptRoutine*> routinesByKey;
    std::unique_ptr<ScriptStatement> main; // null when the script has no main block

    // Nothing to run: no routines and a main block without statements.
    bool isEmpty() const;
    const ScriptRoutine* routine(const QString& name) const
    {
        return routinesByKey.value(name.toLower());
    }
    // 1-based line and column of an offset into text.
    void lineColumn(int position, int* line, int* column) const;
};
