#pragma once

#include "common/ErrorReporter.h"

// Shows each reported error in an error box (TUAppUi::ErrorMsgBox).
class MessageBoxErrorReporter final : public ErrorReporter
{
public:
    void reportError(const QString& message) override;

    // One per program or plug-in library; it holds no state.
    static MessageBoxErrorReporter& instance();
};
