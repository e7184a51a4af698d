#include "common/ui/InputDialog.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

InputDialog::InputDialog(const QString& caption, const QString& prompt, const QString& defaultText,
                         QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    // 宋体 first; SimSun's usual Linux stand-ins follow, so Chinese text finds a font.
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    setFont(font);
    setFixedSize(300, 110);

    m_prompt = new QLabel(prompt, this);
    m_prompt->setWordWrap(true);
    m_prompt->setGeometry(8, 8, 280, m_prompt->heightForWidth(280));

    const int editTop = m_prompt->geometry().bottom() + 1 + 5;
    m_edit = new QLineEdit(this);
    m_edit->setMaxLength(255);
    m_edit->setGeometry(8, editTop, 280, m_edit->sizeHint().height());
    m_edit->setText(defaultText);
    m_edit->selectAll();

    const int buttonTop = m_edit->geometry().bottom() + 1 + 10;
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setGeometry(128, buttonTop, 75, 25);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setGeometry(213, buttonTop, 75, 25);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The buttons must stay inside the box even when the prompt runs to several lines.
    if (buttonTop + 25 + 8 > height())
        setFixedSize(300, buttonTop + 25 + 8);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    m_edit->setFocus();
}

QString InputDialog::text() const
{
    return m_edit->text();
}
