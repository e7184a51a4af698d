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

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/updater/banner.jpg")));
    Image1->setScaledContents(true);
    Image1->setFixedHeight(BannerHeight);

    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(0);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->setFixedHeight(ProgressHeight);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(StatusHeight);
    m_panel1 = new QLabel(QStringLiteral("系统更新"), StatusBar1);
    m_panel1->setFixedWidth(FirstPanelWidth);
    m_panel2 = new QLabel(QStringLiteral("正在检查更新文件..."), StatusBar1);
    StatusBar1->addWidget(m_panel1);
    StatusBar1->addWidget(m_panel2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Image1);
    layout->addWidget(ProgressBar2);
    layout->addStretch(1); // the few pixels left over
    layout->addWidget(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmUpdate::Timer1Timer);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString TfrmUpdate::statusText() const
{
    return m_panel2->text();
}

QString TfrmUpdate::sectionText() const
{
    return m_panel1->text();
}

int TfrmUpdate::progress() const
{
    return ProgressBar2->value();
}

void TfrmUpdate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Timer1->start();
}

void TfrmUpdate::setStatus(const QString& text)
{
    m_panel2->setText(text);
    StatusBar1->repaint();
}

void TfrmUpdate::setProgress(int value)
{
    ProgressBar2->setValue(value);
    ProgressBar2->repaint();
}

void TfrmUpdate::Timer1Timer()
{
    Timer1->stop();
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
