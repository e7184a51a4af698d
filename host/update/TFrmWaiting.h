#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QTimer;

// The small borderless dialog shown on top while the update check blocks the GUI thread.
// The host creates one hidden at start-up (CreateWaitingForm with the design text); each
// check shows it and frees it, so later checks create it again with the check's own text.
class TFrmWaiting : public QDialog
{
    Q_OBJECT
public:
    static const QString DesignText; // "正在检查更新，请稍候... ..."

    explicit TFrmWaiting(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // Frame of the copying animation; it stops at the last frame.
    int animationFrame() const { return m_frame; }
    bool animationRunning() const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void nextFrame();

    QLabel* m_label = nullptr;
    QLabel* m_animation = nullptr;
    QTimer* m_timer = nullptr;
    int m_frame = 0;
};

// The one waiting dialog of the host; empty while none exists.
extern QPointer<TFrmWaiting> FrmWaiting;

// Creates the dialog with the text when none exists; with one present, nothing happens
// (the text is not applied). A parent, when given, owns a dialog that is never freed.
void CreateWaitingForm(const QString& text = TFrmWaiting::DesignText, QWidget* parent = nullptr);
// Shows the dialog (not modal) and repaints it.
void ShowWaitingForm();
// Closes and destroys the dialog when one exists.
void FreeWaitingForm();
