#pragma once

#include <QtGlobal>

// How far one run of a script may go: every event handler and the main block start with
// a fresh count. A runaway loop or recursion ends with an error instead of a hang or a
// crash; the defaults keep a runaway loop well under a second.
struct ScriptLimits
{
    // Statements executed (loop turns included) by one handler.
    qint64 maxSteps = 1'000'000;
    // Routines calling routines.
    int maxCallDepth = 256;
    // Statements inside statements being executed at once, across calls.
    int maxNesting = 2000;
    // Characters the script's variables hold together (64 MB of text): each text is bounded
    // on its own, but a routine may keep many of them on every level of a recursion.
    qint64 maxLiveTextChars = qint64(32) << 20;
};
