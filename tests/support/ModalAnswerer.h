#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answers modal windows while a call runs: each newly shown modal window gets the next
// action (reject() when none is left); the class names of the windows seen are kept. The
// polling stops with the answerer, so it never reaches a window of a later test.
class ModalAnswerer : public QObject
{
public:
    using Action = std::function<void(QWidget*)>;

    explicit ModalAnswerer(QList<Action> actions);
    QStringList seen() const { return m_seen; }

    // Rejects a dialog, closes any other window.
    static Action reject();
    static Action close();
    // Picks a printer in the print dialog and prints.
    static Action printTo(const QString& printer);
    // Clicks the button with this text, or closes the window without one.
    static Action clickButton(const QString& text);

private:
    void poll();

    QTimer m_timer;
    QList<Action> m_actions;
    QStringList m_seen;
    QWidget* m_last = nullptr;
};
