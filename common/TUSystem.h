#pragma once

#include <QString>

// System operations (paths). Stateless; reached through the shared instance USystem.
class TUSystem
{
public:
    // Folder of the running executable, always ending with "/". Inside a plug-in
    // library this is the host's folder, not the library's.
    static QString GetAppPath();

    // Tests point the program's folder at a temporary folder; empty restores the real one.
    static void OverrideAppPathForTesting(const QString& folder);
};

inline constexpr TUSystem USystem{};
