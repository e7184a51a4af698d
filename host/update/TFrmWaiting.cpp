#include "host/update/TFrmWaiting.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TFrmWaiting> FrmWaiting;

const QString TFrmWaiting::DesignText = QStringLiteral("正在检查更新，请稍候... ...");

namespace {

constexpr int ClientWidth = 321;
constexpr int ClientHeight = 95;
constexpr int LastFrame = 22; // the copy animation stops at this frame and starts over
constexpr int FrameIntervalMs = 66;
constexpr QSize AnimationSize(272, 40);

void drawFolder(QPainter& p, const QRectF& r)
{
    p.setBrush(QColor(0xF2, 0xC1, 0x4E));
    p.setPen(QColor(0xB0, 0x84, 0x1E));
    QPainterPath path;
    path.moveTo(r.left(), r.top() + 4);
    path.lineTo(r.left() + r.width() * 0.4, r.top() + 4);
    path.lineTo(r.left() + r.width() * 0.5, r.top() + 9);
    path.lineTo(r.right(), r.top() + 9);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
}

// One frame of a sheet of paper flying from one folder into the other.
QPixmap copyFrame(int frame)
{
    QPixmap pixmap(AnimationSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawFolder(p, QRectF(8, 8, 36, 28));
    drawFolder(p, QRectF(AnimationSize.width() - 44, 8, 36, 28));
    const qreal t = static_cast<qreal>(frame) / LastFrame;
    const qreal left = 30;
    const qreal right = AnimationSize.width() - 42;
    const qreal x = left + (right - left) * t;
    const qreal y = 18 - 16 * 4 * t * (1 - t); // an arc over the gap
    p.setBrush(Qt::white);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawRect(QRectF(x, y, 12, 15));
    p.drawLine(QPointF(x + 3, y + 5), QPointF(x + 9, y + 5));
    p.drawLine(QPointF(x + 3, y + 9), QPointF(x + 9, y + 9));
    return pixmap;
}

} // namespace

TFrmWaiting::TFrmWaiting(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientWidth, ClientHeight);

    auto* panel = new QFrame(this); // PanlWait
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);

    m_label = new QLabel(DesignText, panel); // LblWait
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignCenter);

    m_animation = new QLabel(panel); // anmWait
    m_animation->setFixedSize(AnimationSize);
    m_animation->setPixmap(copyFrame(0));

    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(8, 10, 8, 6);
    inner->addWidget(m_label);
    inner->addWidget(m_animation, 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    m_timer = new QTimer(this);
    m_timer->setInterval(FrameIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TFrmWaiting::nextFrame);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString TFrmWaiting::text() const
{
    return m_label->text();
}

void TFrmWaiting::setText(const QString& text)
{
    m_label->setText(text);
}

bool TFrmWaiting::animationRunning() const
{
    return m_timer->isActive();
}

void TFrmWaiting::nextFrame()
{
    m_frame = m_frame >= LastFrame ? 0 : m_frame + 1;
    m_animation->setPixmap(copyFrame(m_frame));
}

void TFrmWaiting::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            m_timer->start();
        else
            m_timer->stop();
    }
    QDialog::changeEvent(event);
}

void TFrmWaiting::closeEvent(QCloseEvent* event)
{
    m_timer->stop();
    QDialog::closeEvent(event);
}

void CreateWaitingForm(const QString& text, QWidget* parent)
{
    if (FrmWaiting)
        return;
    FrmWaiting = new TFrmWaiting(parent); // deletes itself when closed
    FrmWaiting->setText(text);
    FrmWaiting->repaint();
}

void ShowWaitingForm()
{
    if (!FrmWaiting)
        return;
    FrmWaiting->show();
    FrmWaiting->repaint();
}

void FreeWaitingForm()
{
    if (!FrmWaiting)
        return;
    TFrmWaiting* dialog = FrmWaiting;
    FrmWaiting.clear();
    dialog->close();
}
