#pragma once

#include "common/TUApp.h"

#include <QList>

// Stands in for the person at the message boxes while it lives: every box is recorded and
// answered with its default button; destruction lets boxes reach the screen again.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The boxes shown so far, oldest first.
    const QList<MessageBoxRequest>& boxes() const { return m_boxes; }

private:
    QList<MessageBoxRequest> m_boxes;
};
