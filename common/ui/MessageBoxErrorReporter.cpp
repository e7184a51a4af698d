#include "common/ui/MessageBoxErrorReporter.h"

#include "common/ui/TUAppUi.h"

void MessageBoxErrorReporter::reportError(const QString& message)
{
    TUAppUi::ErrorMsgBox(message);
}

MessageBoxErrorReporter& MessageBoxErrorReporter::instance()
{
    static MessageBoxErrorReporter reporter;
    return reporter;
}
