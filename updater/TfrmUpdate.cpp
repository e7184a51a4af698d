#include "updater/TfrmUpdate.h"

#include "common/TUApp.h"
#include "common/TUSystem.h"
#include "updater/TPackageInstaller.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 333;
constexpr int ClientHeight = 150;
constexpr int BannerHeight = 91;
constexpr int ProgressHeight = 35;
constexpr int StatusHeight = 19;
constexpr int FirstPanelWidth = 100;

// The host has to let go of its files before they are replaced.
constexpr unsigned long WaitBeforeUnpackMs = 2000;
constexpr unsigned long WaitAfterSuccessMs = 3000;

} // namespace

TfrmUpdate::TfrmUpdate(QString argument, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_argument(std::move(argument))
{
    setWindowTitle(QStringLiteral("扩展坞自动更新"));
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    setFont(font);
    setFixedSize(ClientWidth, ClientHeight);

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("Image1"));
    m_banner->setPixmap(QPixmap(QStringLiteral(":/updater/banner.jpg")));
    m_banner->setScaledContents(true);
    m_banner->setFixedHeight(BannerHeight);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar2"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(ProgressHeight);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setFixedHeight(StatusHeight);
    m_sectionPanel = new QLabel(QStringLiteral("系统更新"), m_statusBar);
    m_sectionPanel->setFixedWidth(FirstPanelWidth);
    m_statusPanel = new QLabel(QStringLiteral("正在检查更新文件..."), m_statusBar);
    m_statusBar->addWidget(m_sectionPanel);
    m_statusBar->addWidget(m_statusPanel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_banner);
    layout->addWidget(m_progressBar);
    layout->addStretch(1); // the few pixels left over
    layout->addWidget(m_statusBar);

    m_startTimer = new QTimer(this);
    m_startTimer->setObjectName(QStringLiteral("Timer1"));
    m_startTimer->setInterval(1000);
    connect(m_startTimer, &QTimer::timeout, this, &TfrmUpdate::Timer1Timer);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString TfrmUpdate::statusText() const
{
    return m_statusPanel->text();
}

QString TfrmUpdate::sectionText() const
{
    return m_sectionPanel->text();
}

int TfrmUpdate::progress() const
{
    return m_progressBar->value();
}

void TfrmUpdate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_startTimer->start();
}

void TfrmUpdate::setStatus(const QString& text)
{
    m_statusPanel->setText(text);
    m_statusBar->repaint();
}

void TfrmUpdate::setProgress(int value)
{
    m_progressBar->setValue(value);
    m_progressBar->repaint();
}

void TfrmUpdate::Timer1Timer()
{
    m_startTimer->stop();
    setProgress(0);
    setStatus(QStringLiteral("正在检查更新文件..."));
    setProgress(10);
    QThread::msleep(WaitBeforeUnpackMs);
    QString error;
    if (DoExtracZip(&error)) {
        setProgress(80);
        setStatus(QStringLiteral("更新成功。"));
        setProgress(100);
        QThread::msleep(WaitAfterSuccessMs);
    } else {
        UApp.WriteLocalErrLog(QString(), QStringLiteral("错误内容:") + error);
        setStatus(QStringLiteral("解压缩更新文件失败，当前版本可继续使用。原因") + error);
    }
    close();
}

bool TfrmUpdate::DoExtracZip(QString* error)
{
    TPackageInstaller installer(USystem.GetAppPath());
    QString reason;
    if (installer.Install(&reason))
        return true;
    UApp.WriteLocalErrLog(QStringLiteral("DoExtracZip:"), QStringLiteral("错误内容:") + reason);
    *error = QStringLiteral("DoExtracZip:   ") + reason;
    return false;
}

void TfrmUpdate::closeEvent(QCloseEvent* event)
{
    // The start at logon has no argument and restarts like "B"; "b" or "A" do not.
    if (m_argument.isEmpty() || m_argument == QLatin1String("B"))
        QProcess::startDetached(USystem.GetAppPath() + QStringLiteral("Ferrovane"), {});
    QWidget::closeEvent(event);
}
