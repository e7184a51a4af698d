#include "tests/support/MessageBoxRecorder.h"
#include "common/ui/TUAppUi.h"

MessageBoxRecorder::MessageBoxRecorder()
{
    TUAppUi::SetMessageBoxAnswerer([this](const MessageBoxRequest& request) {
        m_boxes.append(request);
        return m_answer ? m_answer : request.defaultButton;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    TUAppUi::SetMessageBoxAnswerer(nullptr);
}

QStringList MessageBoxRecorder::texts() const
{
    QStringList out;
    for (const MessageBoxRequest& box : m_boxes)
        out << box.text;
    return out;
}
