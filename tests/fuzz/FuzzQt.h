#pragma once

// The Qt application object a harness needs, made once per process before the first input:
// offscreen, so no display is needed.
class FuzzQt
{
public:
    static void ensureCoreApp();
    static void ensureGuiApp();
};
