#pragma once

#include <QString>

// Trimming as the dock's texts, settings and format functions expect it: every code unit up
// to U+0020 (spaces and control characters) is blank, nothing else. QString::trimmed differs:
// it keeps most control characters and takes other Unicode spaces such as U+3000.
class TextTrim
{
public:
    static QString trimmed(const QString& text);
    static QString leftTrimmed(const QString& text);
    static QString rightTrimmed(const QString& text);
    // True when the text holds nothing but blanks (or nothing at all).
    static bool isBlank(const QString& text);
};
