#pragma once

#include "report/script/ScriptValue.h"

class ScriptEvaluator;
class ScriptNode;

// Names a running script adds to expressions: its variables, constants, procedures and
// the objects of its host. The evaluator asks the scope before its own names; members,
// methods and items of objects are the scope's alone. Throws ScriptError like the evaluator.
class IScriptScope
{
public:
    virtual ~IScriptScope() = default;

    // A bare identifier; false when the scope does not know it.
    virtual bool identifier(const ScriptNode& node, ScriptValue* value) = 0;
    // name(arguments); false when the scope has no such routine.
    virtual bool call(const ScriptNode& node, ScriptEvaluator& evaluator, ScriptValue* value) = 0;
    // Member, Method and Index nodes.
    virtual ScriptValue access(const ScriptNode& node, ScriptEvaluator& evaluator) = 0;
};
