#pragma once

#include "common/ui/TUAppUi.h"

#include <QList>
#include <QStringList>

// Stands in for the person at the message boxes while it lives: every box is recorded and
// answered with its default button, or with the answer the test set; destruction lets boxes
// reach the screen again.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The boxes shown so far, oldest first.
    const QList<MessageBoxRequest>& boxes() const { return m_boxes; }
    QStringList texts() const;
    void clear() { m_boxes.clear(); }
    // The button identifier later boxes answer with; 0 for each box's default button.
    void setAnswer(int button) { m_answer = button; }

private:
    QList<MessageBoxRequest> m_boxes;
    int m_answer = 0;
};
