#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

// The updater's only window: banner, progress bar and status line. One second after it
// appears it applies a waiting package, then closes; closing starts the host again when the
// first argument is exactly "B" or absent.
class TfrmUpdate : public QWidget
{
    Q_OBJECT
public:
    // argument: the first command-line argument, empty when there was none.
    explicit TfrmUpdate(QString argument, QWidget* parent = nullptr);

    QString statusText() const;
    QString sectionText() const;
    int progress() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The timer's one shot: applies the waiting package, shows the outcome, closes.
    void Timer1Timer();
    bool DoExtracZip(QString* error);
    void setStatus(const QString& text);
    void setProgress(int value);

    QString m_argument;
    QLabel* m_banner = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_sectionPanel = nullptr;
    QLabel* m_statusPanel = nullptr;
    QTimer* m_startTimer = nullptr;
};
