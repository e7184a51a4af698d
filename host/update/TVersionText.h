#pragma once

#include <QString>

// Versions of the update list are compared as texts, code unit by code unit, so "1.0.10"
// is older than "1.0.9"; published lists rely on exactly this order.
class TVersionText
{
public:
    // <0, 0 or >0; at the first difference the larger code unit wins, a prefix is smaller.
    static int Compare(const QString& a, const QString& b);
    // Newer only when larger than "0.0" and larger than the local version.
    static bool IsNewer(const QString& listVersion, const QString& localVersion);
};
