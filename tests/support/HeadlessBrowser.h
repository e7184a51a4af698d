#pragma once

#include <QString>

// Debian's chromium, headless, with a fresh profile and no traffic of its own: loads one page,
// lets its scripts and requests run, and hands back the page as its scripts left it.
class HeadlessBrowser
{
public:
    // False when chromium is not installed (the caller skips).
    static bool Available();
    // The DOM of url after the page settled; false with the reason when chromium failed or
    // took longer than 90 s.
    static bool DumpDom(const QString& url, QString* dom, QString* error);
};
