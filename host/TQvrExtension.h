#pragma once

#include <QString>

// One host-side plug-in call on the GUI thread: the optional parameter dump, the plug-in from
// its library, its Execute, and the failure answer when no plug-in can be had.
class TQvrExtension
{
public:
    static const QString DemoFileName; // "Demo.txt"

    // The plug-in's answer text, or the envelope "获取Plugin失败". Throws (std::exception) when
    // the dump cannot be written or the plug-in fails.
    static QString DoPlugin(const QString& DllName, const QString& plugInName,
                            const QString& Params);

    // Params as written to Demo.txt: the characters of every "token" member's value blanked
    // in place, the text otherwise unchanged.
    static QString DumpText(const QString& Params);
};
