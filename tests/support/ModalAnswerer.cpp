#include "tests/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>

ModalAnswerer::ModalAnswerer(QList<Action> actions) : m_actions(std::move(actions))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(100);
}

ModalAnswerer::Action ModalAnswerer::reject()
{
    return [](QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    };
}

ModalAnswerer::Action ModalAnswerer::close()
{
    return [](QWidget* w) { w->close(); };
}

ModalAnswerer::Action ModalAnswerer::printTo(const QString& printer)
{
    return [printer](QWidget* w) {
        for (QComboBox* box : w->findChildren<QComboBox*>()) {
            const int index = box->findText(printer);
            if (index >= 0)
                box->setCurrentIndex(index);
        }
        qobject_cast<QDialog*>(w)->accept();
    };
}

ModalAnswerer::Action ModalAnswerer::clickButton(const QString& text)
{
    return [text](QWidget* w) {
        for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
            if (button->text() == text) {
                // Queued: the click opens a modal window of its own.
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                return;
            }
        }
        w->close();
    };
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_last)
        return;
    m_last = modal;
    m_seen << QString::fromLatin1(modal->metaObject()->className());
    if (m_actions.isEmpty())
        reject()(modal);
    else
        m_actions.takeFirst()(modal);
}
