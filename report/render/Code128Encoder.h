#pragma once

#include <QString>

#include <vector>

// Code 128 with a chosen code set and an optional FNC1 after the start character (GS1-128),
// for what the encoder library only does automatically.
class Code128Encoder
{
public:
    enum class Set
    {
        Auto, // code set C for runs of digits, B otherwise
        A,
        B,
        C
    };

    // Modules of the symbol (true: dark), quiet zones excluded; false when data holds a
    // character the set cannot encode (Auto: anything outside ASCII).
    static bool encode(const QString& data, Set set, bool fnc1, std::vector<bool>* modules);
};
