#include "common/ui/HeldEscapeFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>

void HeldEscapeFilter::install(QCoreApplication& app)
{
    app.installEventFilter(new HeldEscapeFilter(&app));
}

bool HeldEscapeFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->isAutoRepeat()) {
            event->accept(); // swallowed: no shortcut and no widget sees it
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
