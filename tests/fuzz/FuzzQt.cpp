#include "tests/fuzz/FuzzQt.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>

namespace {

int argc = 1;
char name[] = "fuzz";
char* argv[] = {name, nullptr};

} // namespace

// The application lives as long as the process and is never destroyed: libFuzzer ends
// through exit(), when Qt's own globals may already be gone, and a QGuiApplication torn down
// then crashes. It stays reachable through the static pointer, so no leak is reported.
void FuzzQt::ensureCoreApp()
{
    static QCoreApplication* const app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

void FuzzQt::ensureGuiApp()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication* const app =
        QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}
