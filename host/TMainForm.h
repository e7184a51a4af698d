#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class THttpGateway;
class TMyThread;
class TUpdateService;

// The host's main window: version and gateway state, Start/Stop, the tray icon and its menu.
// Closing or minimising only hides it (without a tray it is minimised instead, so it stays
// reachable, and the window carries the exit the tray menu would offer). Owns the gateway and the
// call carrier for the whole run.
class TMainForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int NormalHeight = 150; // outer heights as designed
    static constexpr int RepairHeight = 220;
    static constexpr int StartupDelayMs = 2000;

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Outer window height as designed (the frame's caption counted as 30 pixels).
    int FormHeight() const;
    void SetFormHeight(int height);

    QString PanelText(int index) const;
    TMyThread* MyFunc() const { return m_myFunc; }
    THttpGateway& Gateway() const { return *m_gateway; }
    bool HasTrayIcon() const { return m_tray != nullptr; }

    // The settings dialog opened by the settings button; created after this window.
    void SetSettingsDialog(QDialog* dialog) { m_settingsDialog = dialog; }

    // Version compiled in, four numbers; empty when unknown.
    static QString GetAppVersion();

    // Hand-over and exit: stop the gateway, drop the tray icon and the last answer, start
    // the updater with argument when a package waits, and end the program.
    void ExitService(const QString& argument);

    // The start-up run, once, two seconds after the window was made: hides the window, shows
    // the version and starts the gateway.
    void Timer1Timer();
    // The buttons "启动扩展坞服务" and "停止扩展坞服务".
    void btnBtnStartClick();
    void btnBtnStopClick();
    // The button beside them: hides the window to the tray (minimises without a tray).
    void SpeedButton1Click();
    // The settings button: the settings dialog.
    void btnSetClick();
    // The tray menu's two entries for starting with the session.
    void N2Click();
    void N3Click();
    // The browser repair: the banner's double-click shows or hides its button; the button
    // repairs, and its timer moves the progress bar while the repair runs.
    void Image1DblClick();
    void btnDoChromeClick();
    void Timer2Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildTray();
    void hideWindow();
    void trayActivated(int reason);
    void SetAutoStart(bool on);
    // Who starts the gateway; they differ only in how the outcome is shown.
    enum class StartedBy
    {
        StartUp,
        Button
    };
    void startService(StartedBy by);
    // Reads "PrintPort" of [LocalServer]; the text as read, empty when missing.
    static QString readPortText();
    bool startGateway(QString* error);

    TMyThread* m_myFunc = nullptr;
    std::unique_ptr<THttpGateway> m_gateway;
    QString m_portText;
    bool m_exiting = false;

    QTimer* m_startUpTimer = nullptr;
    QTimer* m_repairTimer = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_panels[2] = {nullptr, nullptr};
    QLabel* m_banner = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnHide = nullptr; // "最小化到托盘"
    QPushButton* m_btnExit = nullptr; // shown only without a tray
    QPushButton* m_btnDoChrome = nullptr;
    QProgressBar* m_repairProgress = nullptr;
    QLabel* m_repairStep = nullptr;
    QToolButton* m_btnSet = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* m_actAutoStartOn = nullptr;
    QAction* m_actAutoStartOff = nullptr;
    QAction* m_actCheckUpdate = nullptr;
    QAction* m_actExit = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QDialog* m_settingsDialog = nullptr;
    TUpdateService* m_update = nullptr;
};
