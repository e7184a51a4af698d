#pragma once

#include <QString>

// The one bound of a text that an expression, a function, a template or a script makes.
// Formats and their data come from outside and small inputs can ask for huge texts (a
// directive repeating an argument, a field repeated in a memo), so the size a text would
// have is checked before it is built.
namespace TextBound {

constexpr qsizetype MaxLength = qsizetype(1) << 20;

inline bool fits(qint64 size)
{
    return size <= MaxLength;
}

inline QString tooLong()
{
    return QStringLiteral("the text would be longer than %1 characters").arg(MaxLength);
}

} // namespace TextBound
