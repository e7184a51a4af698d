#include "host/TMainForm.h"

#include "common/IniFile.h"
#include "common/IntegerText.h"
#include "common/Settings.h"
#include "common/TUApp.h"
#include "common/TUSystem.h"
#include "framework/TPluginManager.h"
#include "host/TAutoStart.h"
#include "host/TChromeRepair.h"
#include "host/TQvrExtension.h"
#include "host/gateway/THttpGateway.h"
#include "host/gateway/TMyThread.h"

#include "common/ui/TUAppUi.h"

#ifdef FERROVANE_HAS_UPDATE
#include "host/update/TUpdateService.h"
#endif

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 487;
constexpr int CaptionHeight = 30;

// Text made heavy by a second pass one pixel to the right with the regular face: the bold
// face of the Chinese font would stay in memory for as long as the dock runs (about 3 MB), for
// one caption shown at start.
void drawHeavyText(QPainter& painter, const QRect& rect, int flags, const QString& text)
{
    painter.drawText(rect, flags, text);
    painter.drawText(rect.translated(1, 0), flags, text);
}

QPixmap bannerPixmap()
{
    QPixmap pixmap(ClientWidth, 33);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, ClientWidth, 0);
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    gradient.setColorAt(1, QColor(0x3a, 0x8f, 0xd6));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    drawHeavyText(painter, pixmap.rect().adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                  TUApp::Caption);
    return pixmap;
}

QIcon appIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x4e, 0x8c));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    drawHeavyText(painter, pixmap.rect(), Qt::AlignCenter, QStringLiteral("O"));
    return QIcon(pixmap);
}

QPushButton* placedButton(const QString& name, const QString& text, QRect geometry, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(TUApp::Caption);
    setWindowIcon(appIcon());
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(windowIcon());

    m_myFunc = new TMyThread(&TQvrExtension::DoPlugin, this);
    m_myFunc->setObjectName(QStringLiteral("MyFunc"));
    m_gateway = std::make_unique<THttpGateway>(*m_myFunc);
    m_gateway->SetLibraryPresent(&TPluginManager::LibraryPresent);

    buildControls();
    buildTray();
    // A window without a taskbar button; without a tray it keeps one, or nothing could bring
    // it back.
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (m_tray)
        flags |= Qt::Tool;
    else
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    if (!m_tray) {
        // The tray menu's exit is out of reach without a tray: the window offers it instead.
        m_btnHide->setText(QStringLiteral("最小化"));
        m_btnHide->setGeometry(305, 16, 56, 30);
        m_btnExit->show();
    }
    SetFormHeight(NormalHeight);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(ClientWidth / 2, NormalHeight / 2));

#ifdef FERROVANE_HAS_UPDATE
    m_update = new TUpdateService(this, this);
    connect(m_update, &TUpdateService::exitRequested, this,
            [this](const QString& argument) { ExitService(argument); });
#endif

    m_startUpTimer = new QTimer(this);
    m_startUpTimer->setObjectName(QStringLiteral("Timer1"));
    m_startUpTimer->setInterval(StartupDelayMs);
    connect(m_startUpTimer, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    m_startUpTimer->start();
}

TMainForm::~TMainForm()
{
    m_gateway.reset();
}

void TMainForm::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("Image1"));
    m_banner->setFixedHeight(33);
    m_banner->setScaledContents(true);
    m_banner->setPixmap(bannerPixmap());
    m_banner->installEventFilter(this);
    layout->addWidget(m_banner);

    auto* pnl2 = new QWidget(this);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    layout->addWidget(pnl2, 1);
    m_btnStart = placedButton(QStringLiteral("btnBtnStart"), QStringLiteral("启动扩展坞服务"),
                              QRect(16, 16, 137, 30), pnl2);
    m_btnStart->setEnabled(false);
    m_btnStop = placedButton(QStringLiteral("btnBtnStop"), QStringLiteral("停止扩展坞服务"),
                             QRect(163, 16, 129, 30), pnl2);
    m_btnHide = placedButton(QStringLiteral("SpeedButton1"), QStringLiteral("最小化到托盘"),
                             QRect(305, 16, 116, 30), pnl2);
    m_btnHide->setFlat(true);
    m_btnExit = placedButton(QStringLiteral("btnExit"), QStringLiteral("退出"),
                             QRect(365, 16, 56, 30), pnl2);
    m_btnExit->hide();
    m_btnDoChrome =
        placedButton(QStringLiteral("btnDoChrome"), QStringLiteral("处理Chrome打印问题"),
                     QRect(16, 63, 186, 52), pnl2);
    QFont bold = m_btnDoChrome->font();
    bold.setBold(true);
    m_btnDoChrome->setFont(bold);
    m_btnDoChrome->hide();
    m_repairProgress = new QProgressBar(pnl2);
    m_repairProgress->setObjectName(QStringLiteral("pb1"));
    m_repairProgress->setGeometry(207, 84, 187, 17);
    m_repairProgress->hide();
    m_repairStep = new QLabel(QStringLiteral("正在准备... ..."), pnl2);
    m_repairStep->setObjectName(QStringLiteral("lb1"));
    m_repairStep->move(208, 67);
    m_repairStep->hide();
    m_btnSet = new QToolButton(pnl2);
    m_btnSet->setObjectName(QStringLiteral("btnSet"));
    m_btnSet->setGeometry(435, 11, 39, 39);
    m_btnSet->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_btnSet->setIconSize(QSize(24, 24));
    m_btnSet->setAutoRaise(true);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    m_panels[0] = new QLabel(m_statusBar);
    m_panels[0]->setFixedWidth(200);
    m_panels[1] = new QLabel(QStringLiteral("服务启动中..."), m_statusBar);
    m_statusBar->addWidget(m_panels[0]);
    m_statusBar->addWidget(m_panels[1], 1);
    layout->addWidget(m_statusBar);

    m_repairTimer = new QTimer(this);
    m_repairTimer->setObjectName(QStringLiteral("Timer2"));
    m_repairTimer->setInterval(5000);

    connect(m_btnStart, &QPushButton::clicked, this, &TMainForm::btnBtnStartClick);
    connect(m_btnStop, &QPushButton::clicked, this, &TMainForm::btnBtnStopClick);
    connect(m_btnHide, &QPushButton::clicked, this, &TMainForm::SpeedButton1Click);
    connect(m_btnExit, &QPushButton::clicked, this, [this] { ExitService(QStringLiteral("A")); });
    connect(m_btnSet, &QToolButton::clicked, this, &TMainForm::btnSetClick);
    connect(m_btnDoChrome, &QPushButton::clicked, this, &TMainForm::btnDoChromeClick);
    connect(m_repairTimer, &QTimer::timeout, this, &TMainForm::Timer2Timer);

    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("pm1"));
    m_actAutoStartOn = m_trayMenu->addAction(QStringLiteral("设为开机自动启动"));
    m_actAutoStartOn->setObjectName(QStringLiteral("N2"));
    m_actAutoStartOn->setCheckable(true);
    m_actAutoStartOff = m_trayMenu->addAction(QStringLiteral("取消开机自动启动"));
    m_actAutoStartOff->setObjectName(QStringLiteral("N3"));
    m_trayMenu->addSeparator()->setObjectName(QStringLiteral("N4"));
    m_actCheckUpdate = m_trayMenu->addAction(QStringLiteral("检查更新"));
    m_actCheckUpdate->setObjectName(QStringLiteral("pChkUpt"));
    m_trayMenu->addSeparator()->setObjectName(QStringLiteral("N5"));
    m_actExit = m_trayMenu->addAction(QStringLiteral("退出扩展坞服务"));
    m_actExit->setObjectName(QStringLiteral("N1"));
    // The mark is read once here and then kept by the two entries.
    m_actAutoStartOn->setChecked(TAutoStart::IsOn());
    connect(m_actAutoStartOn, &QAction::triggered, this, &TMainForm::N2Click);
    connect(m_actAutoStartOff, &QAction::triggered, this, &TMainForm::N3Click);
    connect(m_actCheckUpdate, &QAction::triggered, this, [this] {
#ifdef FERROVANE_HAS_UPDATE
        m_update->CheckUpdate();
#endif
    });
    connect(m_actExit, &QAction::triggered, this, [this] { ExitService(QStringLiteral("A")); });
}

void TMainForm::buildTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setToolTip(TUApp::Caption);
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { trayActivated(reason); });
    m_tray->show();
    m_tray->showMessage(QStringLiteral("Orvane扩展坞服务启动"), TUApp::Caption, windowIcon());
}

int TMainForm::FormHeight() const
{
    return height() + CaptionHeight;
}

void TMainForm::SetFormHeight(int height)
{
    setFixedSize(ClientWidth, height - CaptionHeight);
}

QString TMainForm::PanelText(int index) const
{
    return index >= 0 && index < 2 ? m_panels[index]->text() : QString();
}

QString TMainForm::GetAppVersion()
{
    const QStringList parts = QStringLiteral(FERROVANE_VERSION).split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QString();
    QStringList numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok)
            return QString();
        numbers.append(QString::number(value));
    }
    return numbers.join(QLatin1Char('.'));
}

void TMainForm::showEvent(QShowEvent* event)
{
    SetFormHeight(NormalHeight);
    QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_exiting) {
        event->accept();
        return;
    }
    event->ignore();
    hideWindow();
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_tray && isMinimized()) {
        // Minimising hides, as closing does; the tray brings it back.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        });
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_banner && event->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::Image1DblClick()
{
    // Marked visible counts, also while the row is out of view.
    if (!m_btnDoChrome->isHidden()) {
        m_btnDoChrome->hide();
        SetFormHeight(NormalHeight);
    } else {
        m_btnDoChrome->show();
        SetFormHeight(RepairHeight);
    }
}

void TMainForm::Timer2Timer()
{
    if (m_repairProgress->value() < 80) {
        m_repairProgress->setValue(m_repairProgress->value() + 10);
        m_repairProgress->repaint();
    }
}

void TMainForm::btnDoChromeClick()
{
    if (!TUAppUi::ConfirmMsgDlg(QStringLiteral("确认强制处理Chrome跨域问题吗？\r\n"
                                               "该操作需要几分钟时间，请耐心等待。")))
        return;
    m_repairProgress->show();
    m_repairStep->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_repairProgress->setMaximum(100);
    m_repairProgress->setValue(10);
    m_repairProgress->repaint();
    m_repairTimer->start();
    QThread::msleep(2);

    struct Ending
    {
        TMainForm* form;
        ~Ending()
        {
            form->m_repairProgress->hide();
            form->m_repairStep->hide();
            form->m_repairTimer->stop();
            form->SetFormHeight(NormalHeight);
            QApplication::restoreOverrideCursor();
        }
    } ending{this};

    m_repairStep->setText(QStringLiteral("正在处理用户个人数据"));
    m_repairStep->adjustSize();
    m_repairStep->repaint();
    QString error;
    if (!TChromeRepair::CopyChromeUserData(&error)) {
        TUAppUi::ErrorMsgBox(error);
        return;
    }
    m_repairProgress->setValue(80);
    m_repairProgress->repaint();
    m_repairStep->setText(QStringLiteral("正在处理快捷方式"));
    m_repairStep->adjustSize();
    m_repairStep->repaint();
    TChromeRepair::ReplaceChromeShortcut();
    m_repairProgress->setValue(100);
    m_repairProgress->repaint();
    TUAppUi::MsgBox(QStringLiteral("处理成功，请关闭浏览器后重新启动浏览器。"));
}

void TMainForm::hideWindow()
{
    if (m_tray)
        hide();
    else
        showMinimized();
}

void TMainForm::trayActivated(int reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (isVisible() && !isMinimized()) {
        close();
    } else {
        showNormal();
        raise();
        activateWindow();
    }
}

QString TMainForm::readPortText()
{
    return Settings().text(Settings::PrintPort);
}

bool TMainForm::startGateway(QString* error)
{
    // Blanks around the port are ignored as the settings dialog trims them (TextTrim).
    const std::optional<int> parsed = IntegerText::parseInt(m_portText, IntegerText::TrimBlanks);
    const int port = parsed.value_or(0);
    if (!parsed) {
        if (error)
            *error = QStringLiteral("端口“%1”不是整数。").arg(m_portText);
        return false;
    }
    // Read anew at every start, like the port.
    m_gateway->SetAllowedOrigins(Settings().text(Settings::AllowedOrigins));
    return m_gateway->Start(port, error);
}

void TMainForm::Timer1Timer()
{
    m_startUpTimer->stop();
    hideWindow();
    m_panels[0]->setText(QStringLiteral("[ 版本：") + GetAppVersion() + QStringLiteral(" ]"));
    startService(StartedBy::StartUp);
}

void TMainForm::btnBtnStartClick()
{
    startService(StartedBy::Button);
}

void TMainForm::startService(StartedBy by)
{
    // The start-up run reports in the second panel, the Start button in the first.
    QLabel* panel = by == StartedBy::StartUp ? m_panels[1] : m_panels[0];
    m_portText = readPortText();
    if (m_gateway->IsActive())
        return;
    QString reason;
    if (startGateway(&reason)) {
        panel->setText(QStringLiteral("扩展坞服务已启动"));
        if (by == StartedBy::Button) {
            m_btnStop->setEnabled(true);
            m_btnStart->setEnabled(false);
        }
        return;
    }
    const QString message =
        by == StartedBy::StartUp
            ? QStringLiteral("检测到端口冲突，请检查") + m_portText + QStringLiteral("端口！")
            : QStringLiteral("端口冲突，请检查") + m_portText + QStringLiteral("端口是否被占用！");
    panel->setText(by == StartedBy::StartUp ? message + QStringLiteral("...") : message);
    // The box names the cause as well: a port that is no number, or why listening failed.
    TUAppUi::ErrorMsgBox(message + QLatin1Char('\n') + reason);
}

void TMainForm::btnBtnStopClick()
{
    m_gateway->Stop();
    m_panels[0]->setText(QStringLiteral("扩展坞服务已停止"));
    m_btnStop->setEnabled(false);
    m_btnStart->setEnabled(true);
}

void TMainForm::SpeedButton1Click()
{
    close();
}

void TMainForm::btnSetClick()
{
    if (m_settingsDialog)
        m_settingsDialog->exec();
}

void TMainForm::N2Click()
{
    SetAutoStart(true);
}

void TMainForm::N3Click()
{
    SetAutoStart(false);
}

void TMainForm::SetAutoStart(bool on)
{
    QString error;
    // The updater lives beside the host; it applies a waiting update, then starts the host.
    const bool done =
        on ? TAutoStart::SetOn(TUSystem::GetAppPath() + QStringLiteral("Novalit"), &error)
           : TAutoStart::SetOff(&error);
    if (!done)
        TUAppUi::ErrorMsgBox(error);
    // The mark follows what the session will really do.
    m_actAutoStartOn->setChecked(done ? on : TAutoStart::IsOn());
}

void TMainForm::ExitService(const QString& argument)
{
    m_exiting = true;
    m_gateway->Stop();
    if (m_tray) {
        m_tray->hide();
        m_tray->deleteLater();
        m_tray = nullptr;
    }
    m_myFunc->ReleaseRtn();
#ifdef FERROVANE_HAS_UPDATE
    TUpdateService::StartUpdater(argument);
#else
    Q_UNUSED(argument);
#endif
    QCoreApplication::processEvents();
    QCoreApplication::quit();
}
