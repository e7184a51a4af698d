#include "tests/support/MessageBoxRecorder.h"

MessageBoxRecorder::MessageBoxRecorder()
{
    TUApp::SetMessageBoxAnswerer([this](const MessageBoxRequest& request) {
        m_boxes.append(request);
        return request.defaultButton;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    TUApp::SetMessageBoxAnswerer(nullptr);
}
