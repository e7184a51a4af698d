#pragma once

// Qt's own Chinese translations (print dialog, preview and message box buttons), so the
// engine's windows read in Chinese like the rest of the dock.
class QtTranslations
{
public:
    // Loads them into the running application once; later calls do nothing. False when
    // there is no application or the translation files are not installed.
    static bool install();
};
