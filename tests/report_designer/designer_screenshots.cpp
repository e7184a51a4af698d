// Screenshots of the designer's label tools for the documentation, by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/report_designer/designer_screenshots docs/
#include "common/TUApp.h"
#include "common/ui/TUAppUi.h"
#include "plugins/label/TLabelBinding.h"
#include "plugins/label/TReportFunctions.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxView.h"
#include "report/designer/BarcodeTypeChooser.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/ExpressionEditor.h"
#include "report/designer/LabelSetupDialog.h"
#include "report/designer/SampleView.h"
#include "report/designer/TfrxDesigner.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidget>

#include <cstdio>

namespace {
bool save(QWidget* widget, const QString& path)
{
    widget->show();
    QApplication::processEvents();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(TUApp::Caption);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    TUAppUi::SetMessageBoxAnswerer([](const MessageBoxRequest& r) { return r.defaultButton; });
    bool ok = true;

    LabelSetup setup;
    setup.widthMm = 57.5;
    setup.heightMm = 32;
    setup.columns = 2;
    setup.columnGapMm = 2;
    LabelSetupDialog labelSetup(setup);
    ok &= save(&labelSetup, out + QStringLiteral("/designer-label-setup.png"));

    BarcodeTypeChooser chooser(QStringLiteral("bcCodeQR"));
    chooser.list()->scrollToItem(chooser.list()->currentItem());
    ok &= save(&chooser, out + QStringLiteral("/designer-barcode-chooser.png"));

    // The demo's product label bound to the sample request, as the plug-in opens it.
    TfrxReport report;
    QString error;
    TReportFunctions::Announce(report, &error);
    report.OnUserFunction = [&report](const QString& name, const QVariantList& args) {
        return TReportFunctions::Call(report, name, args);
    };
    TClientDataSet master;
    TLabelBinding binding(report);
    const auto request = nlohmann::ordered_json::parse(
        readFile(QStringLiteral(FERROVANE_SOURCE_DIR "/tools/demoserver/sample-request.json"))
            .toStdString());
    if (!binding.Bind(request,
                      QString::fromUtf8(readFile(QStringLiteral(
                          FERROVANE_SOURCE_DIR "/tools/demoserver/labels/product-cn.fr3"))),
                      master, nullptr, &error)) {
        std::printf("FAILED %s\n", qPrintable(error));
        return 1;
    }
    ExpressionEditor picker(report, QString(), true);
    QTreeWidgetItem* field = picker.tree()->topLevelItem(0)->child(0)->child(3);
    picker.tree()->setCurrentItem(field);
    ok &= save(&picker, out + QStringLiteral("/designer-field-picker.png"));

    TfrxDesigner designer;
    DesignerWindow window(report, designer);
    window.resize(1200, 760);
    window.show();
    window.scene()->select(dynamic_cast<TfrxView*>(report.FindObject(QStringLiteral("memPrice"))));
    ok &= save(&window, out + QStringLiteral("/designer-panel.png"));
    window.sampleAction()->trigger();
    ok &= save(&window, out + QStringLiteral("/designer-sample-data.png"));
    return ok ? 0 : 1;
}
