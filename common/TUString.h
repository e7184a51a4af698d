#pragma once

#include <QString>

// String operations. Stateless; reached through the shared instance UString.
class TUString
{
public:
    // The part of sStr before the first occurrence of sSubStr; all of sStr when absent.
    static QString LeftString(const QString& sStr, const QString& sSubStr);
};

inline constexpr TUString UString{};
