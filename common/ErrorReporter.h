#pragma once

#include <QString>

// Where a library that shows nothing itself sends an error meant for the user. The program
// decides how the user sees it (the dock and its plug-ins show an error box).
class ErrorReporter
{
public:
    virtual ~ErrorReporter() = default;
    virtual void reportError(const QString& message) = 0;
};
