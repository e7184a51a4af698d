// The part of TUString that works on an edit and answers with a box.
#include "common/ui/TUStringUi.h"

#include "common/TUString.h"

#include "common/DateText.h"
#include "common/ui/TUAppUi.h"

#include <QLineEdit>

bool TUStringUi::FmtDateEdit(QLineEdit* sender)
{
    if (!sender || sender->text().isEmpty())
        return true;
    const QDate date = DateText::parseDate(sender->text());
    if (date.isValid()) {
        sender->setText(TUString::FmtDate(date));
        return true;
    }
    TUAppUi::InforMsgBox(QStringLiteral("请按照“2000-01-01”的标准格式正确输入日期。"));
    sender->setFocus();
    return false;
}
