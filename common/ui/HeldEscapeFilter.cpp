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
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::KeyRelease) {
        m_releasedAt = key->timestamp();
        return QObject::eventFilter(watched, event);
    }
    const bool repeat =
        key->isAutoRepeat() || (m_releasedAt != 0 && key->timestamp() == m_releasedAt);
    if (repeat) {
        event->accept(); // swallowed: no shortcut and no widget sees it
        return true;
    }
    return QObject::eventFilter(watched, event);
}
