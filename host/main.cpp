#include "common/TUApp.h"
#include "common/ui/HeldEscapeFilter.h"
#include "common/ui/MessageBoxErrorReporter.h"
#include "framework/TPluginManager.h"
#include "framework/TQvrComService.h"
#include "framework/TQvrCommonVar.h"
#include "host/TMainForm.h"
#include "host/TRunOnce.h"
#include "host/TSignalExit.h"
#include "host/TSingleInstance.h"
#include "host/TfrmSet.h"

#ifdef FERROVANE_HAS_UPDATE
#include "host/update/TFrmWaiting.h"
#endif

#include <QApplication>

int main(int argc, char* argv[])
{
    // One host per user session; a second start ends at once and silently.
    TSingleInstance instance;
    if (instance.Acquire() == TSingleInstance::Result::AlreadyRunning)
        return 0;

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    HeldEscapeFilter::install(app);
    TQvrCommonVar commonVar;
    TPluginManager::SetCommonVar(&commonVar);
    TQvrComService::SetErrorReporter(&MessageBoxErrorReporter::instance());

    TRunOnce runOnce;
    TMainForm* mainForm = nullptr;
    const bool otherRegistered = runOnce.RunOnceCheck([&mainForm] {
        if (!mainForm)
            return;
        mainForm->showNormal();
        mainForm->raise();
        mainForm->activateWindow();
        if (QWidget* popup = QApplication::activeModalWidget()) {
            popup->raise();
            popup->activateWindow();
        }
    });
    if (!otherRegistered)
        QApplication::setApplicationDisplayName(TUApp::Caption);

    TMainForm form;
    mainForm = &form;
#ifdef FERROVANE_HAS_UPDATE
    CreateWaitingForm();
#endif
    form.SetSettingsDialog(new TfrmSet(&form));
    // SIGTERM and SIGINT end the host like its exit command, so nothing is left half done.
    TSignalExit signalExit([&form] { form.ExitService(QStringLiteral("A")); });

    form.show();
    const int result = QApplication::exec();
    TPluginManager::SetCommonVar(nullptr);
    return result;
}
