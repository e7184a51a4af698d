#pragma once

class QLineEdit;

// The string operation that works on an edit and answers with a box.
class TUStringUi
{
public:
    // Rewrites a non-empty date in the edit as "YYYY-MM-DD". A text that is no date shows
    // the information box "请按照“2000-01-01”的标准格式正确输入日期。", puts the focus back
    // into the edit and returns false: the caller ends the current user action there.
    static bool FmtDateEdit(QLineEdit* sender);
};
