// Opens the designer on a format, makes one change and keeps running until it is killed:
// the recovery test kills it once the recovery copy is on disk.
//   designer_crash_helper <format.fr3> <recovery folder> <key>
#include "common/ui/TUAppUi.h"
#include "report/core/TfrxReport.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/TfrxDesigner.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: designer_crash_helper <format> <folder> <key>\n");
        return 2;
    }
    TUAppUi::SetMessageBoxAnswerer([](const MessageBoxRequest& r) { return r.defaultButton; });
    TfrxReport report;
    QString error;
    if (!report.LoadFromFile(args[1], &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TfrxDesigner designer;
    designer.RecoveryFolder = args[2];
    designer.RecoveryKey = args[3];
    designer.RecoveryIntervalMs = 200;
    designer.SetOnSaveReport([](TfrxReport*, bool, QString*) { return false; });
    DesignerWindow window(report, designer);
    window.show();
    window.insertField(QStringLiteral("崩溃前的修改"));
    std::printf("changed\n");
    std::fflush(stdout);
    return window.exec();
}
