#pragma once

#include <QString>

// Blanks the value of every "token" member, at any depth, in a JSON text, and leaves every
// other character where it was: the parameter dump shows the request as sent without the
// secret. Each character of the value becomes one space (a string keeps its quotes; inside an
// object or array value the names and the punctuation stay). Works on malformed text too, in
// one pass without recursion.
class TokenBlanker
{
public:
    static QString blank(const QString& json);
};
