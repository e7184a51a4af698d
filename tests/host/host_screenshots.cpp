// Screenshots of the main window and the settings pages for the documentation, by hand:
//   xvfb-run -a build/tests/host/host_screenshots docs/
#include "common/TUApp.h"
#include "common/TUSystem.h"
#include "common/ui/TUAppUi.h"
#include "host/TMainForm.h"
#include "host/TfrmSet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

bool save(QWidget* widget, const QString& path)
{
    QApplication::processEvents();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(TUApp::Caption);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    TUSystem::OverrideAppPathForTesting(dir.path());
    QFile ini(dir.filePath(QStringLiteral("Ferrovane.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[LocalServer]\r\nPrintPort=19091\r\n[Update]\r\nWebUrl=http://erp.example/app/\r\n"
              "[CardSet]\r\nmachineType=13\r\nport=3\r\nbudRate=4\r\n");
    ini.close();
    TUAppUi::SetMessageBoxAnswerer([](const MessageBoxRequest& r) { return r.defaultButton; });
    bool ok = true;

    TMainForm form;
    form.show();
    ok &= QTest::qWaitForWindowExposed(&form);
    form.Timer1Timer(); // version and gateway state as a person sees them
    form.showNormal();
    ok &= QTest::qWaitForWindowExposed(&form);
    ok &= save(&form, out + QStringLiteral("/ferrovane-main.png"));
    form.Image1DblClick();
    ok &= save(&form, out + QStringLiteral("/ferrovane-main-repair.png"));

    TfrmSet settings(&form);
    settings.show();
    ok &= QTest::qWaitForWindowExposed(&settings);
    auto* pages = settings.findChild<QTabWidget*>(QStringLiteral("pgc"));
    const char* names[] = {"card", "print", "dock"};
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        ok &= save(&settings,
                   out + QStringLiteral("/ferrovane-settings-%1.png").arg(QLatin1String(names[i])));
    }
    form.ExitService(QStringLiteral("A"));
    return ok ? 0 : 1;
}
