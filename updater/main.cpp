#include "updater/TMainForm.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace {

// The updater's light sky-blue look.
void applySkyTheme(QApplication& app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, QColor(0xE8, 0xF2, 0xFC));
    palette.setColor(QPalette::Button, QColor(0xDC, 0xEB, 0xFA));
    palette.setColor(QPalette::Highlight, QColor(0x3A, 0x8E, 0xE6));
    palette.setColor(QPalette::WindowText, QColor(0x1F, 0x3A, 0x5C));
    app.setPalette(palette);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    applySkyTheme(app);
    const QStringList arguments = QApplication::arguments();
    TMainForm form(arguments.size() > 1 ? arguments.at(1) : QString());
    form.show();
    return app.exec();
}
