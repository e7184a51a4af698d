#include "report/print/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

#include <memory>

bool QtTranslations::install()
{
    static bool installed = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app)
        return installed;
    if (QThread::currentThread() != app->thread())
        return false;
    // The application owns the translator; "qt_zh_CN" pulls in the module files it lists.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qt_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    translator.release()->setParent(app);
    installed = true;
    return true;
}
