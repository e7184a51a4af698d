// The smallest Qt tray program: an application, a hidden window with a button, a tray icon
// with a menu where a tray exists, and the event loop. Its resident memory is what any Qt
// Widgets tray program costs on this machine, the yardstick for the dock's idle footprint.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare tray"));
    window.setCentralWidget(new QPushButton(QStringLiteral("退出"), &window));
    window.show();
    QMenu menu;
    menu.addAction(QStringLiteral("退出"), &app, &QApplication::quit);
    QSystemTrayIcon tray(app.style()->standardIcon(QStyle::SP_ComputerIcon));
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray.setContextMenu(&menu);
        tray.show();
    }
    // Hidden to the tray after start, as a tray program is.
    QTimer::singleShot(2000, &window, &QWidget::hide);
    return QApplication::exec();
}
