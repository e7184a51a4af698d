#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The input box: caption, a word-wrapping prompt, an edit of at most 255 characters holding
// the default text fully selected, and the buttons "确定(&O)" (default) and "取消(&C)"; a
// fixed 300 × 110 box centred on the screen.
class InputDialog : public QDialog
{
    Q_OBJECT

public:
    InputDialog(const QString& caption, const QString& prompt, const QString& defaultText,
                QWidget* parent = nullptr);

    QString text() const;
    QLineEdit* edit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
