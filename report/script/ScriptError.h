#pragma once

#include <QString>

// Failure inside the parser or evaluator, carried to the engine's boundary, where it
// becomes a message; it never leaves the engine.
struct ScriptError
{
    int position = 0;
    QString message;
};
