#include "tests/fuzz/FuzzQt.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace {

int argc = 1;
char name[] = "fuzz";
char* argv[] = {name, nullptr};

} // namespace

void FuzzQt::ensureCoreApp()
{
    static const std::unique_ptr<QCoreApplication> app(
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv));
}

void FuzzQt::ensureGuiApp()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static const std::unique_ptr<QGuiApplication> app(
        QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv));
}
