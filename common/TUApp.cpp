#include "common/TUApp.h"

#include "common/FileAccess.h"
#include "common/NarrowCodePage.h"
#include "common/TUSystem.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString TUApp::Caption = QStringLiteral("Orvane扩展坞");
const QString TUApp::ErrorLogFileName = QStringLiteral("FerrovaneError.Log");

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return ::fsync(fd) == 0 || errno == EINVAL;
}

QMutex answererMutex;
TUApp::Answerer testAnswerer;

} // namespace

void TUApp::WriteLocalErrLog(const QString& pLogPosition, const QString& pLogContent)
{
    try {
        const QByteArray path = QFile::encodeName(TUSystem::GetAppPath() + ErrorLogFileName);
        // Appending; the exclusive lock lets readers in but keeps a second writer out, and
        // that writer loses its record silently.
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        // A file without write bits counts as read-only, as the Windows attribute
        // does even for administrators (root could write it anyway).
        if (FileAccess::isReadOnly(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        const QString now =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QByteArray crlf("\r\n");
        const QByteArray lines[] = {
            NarrowCodePage::encode(QStringLiteral("时间：") + now) + crlf,
            NarrowCodePage::encode(QStringLiteral("位置：") + pLogPosition) + crlf,
            NarrowCodePage::encode(QStringLiteral("原因：\r") + pLogContent) + crlf,
            crlf,
        };
        for (const QByteArray& line : lines) {
            if (!writeAll(fd, line))
                break;
        }
        ::close(fd);
    } catch (...) {
        // The last resort of error reporting reports nothing itself.
    }
}

void TUApp::SetMessageBoxAnswerer(Answerer answerer)
{
    QMutexLocker lock(&answererMutex);
    testAnswerer = std::move(answerer);
}

namespace {

struct ButtonSet
{
    QList<QPair<QMessageBox::StandardButton, int>> buttons; // Qt button, Windows identifier
};

ButtonSet buttonsFor(quint16 flags)
{
    using SB = QMessageBox::StandardButton;
    switch (flags & 0x000F) {
    case MsgFlags::MB_OKCANCEL:
        return {{{SB::Ok, MsgResult::IDOK}, {SB::Cancel, MsgResult::IDCANCEL}}};
    case MsgFlags::MB_ABORTRETRYIGNORE:
        return {{{SB::Abort, MsgResult::IDABORT},
                 {SB::Retry, MsgResult::IDRETRY},
                 {SB::Ignore, MsgResult::IDIGNORE}}};
    case MsgFlags::MB_YESNOCANCEL:
        return {{{SB::Yes, MsgResult::IDYES},
                 {SB::No, MsgResult::IDNO},
                 {SB::Cancel, MsgResult::IDCANCEL}}};
    case MsgFlags::MB_YESNO:
        return {{{SB::Yes, MsgResult::IDYES}, {SB::No, MsgResult::IDNO}}};
    case MsgFlags::MB_RETRYCANCEL:
        return {{{SB::Retry, MsgResult::IDRETRY}, {SB::Cancel, MsgResult::IDCANCEL}}};
    default:
        return {{{SB::Ok, MsgResult::IDOK}}};
    }
}

QMessageBox::Icon iconFor(quint16 flags)
{
    switch (flags & 0x00F0) {
    case MsgFlags::MB_ICONHAND:
        return QMessageBox::Critical;
    case MsgFlags::MB_ICONQUESTION:
        return QMessageBox::Question;
    case MsgFlags::MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MsgFlags::MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int answerFromEnvironment(const MessageBoxRequest& request, const QByteArray& logFile)
{
    QFile file(QFile::decodeName(logFile));
    if (file.open(QIODevice::Append)) {
        QString text = request.text;
        text.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        file.write(QStringLiteral("0x%1\t%2\n")
                       .arg(request.flags, 4, 16, QLatin1Char('0'))
                       .arg(text)
                       .toUtf8());
    }
    return request.defaultButton;
}

int showBox(const MessageBoxRequest& request)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return MsgResult::None;
    QWidget* owner = QApplication::activeWindow();
    if (!owner) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget* w : tops) {
            if (!w->parentWidget() && w->isWindow() && !w->inherits("QMenu")) {
                owner = w;
                break;
            }
        }
    }
    QMessageBox box(iconFor(request.flags), request.caption, request.text,
                    QMessageBox::NoButton, owner);
    const ButtonSet set = buttonsFor(request.flags);
    QMap<QAbstractButton*, int> ids;
    for (const auto& [standard, id] : set.buttons) {
        QPushButton* b = box.addButton(standard);
        ids.insert(b, id);
        if (id == request.defaultButton)
            box.setDefaultButton(b);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) // closed by Escape or the window's close button
        return set.buttons.size() == 1 ? set.buttons.first().second : MsgResult::IDCANCEL;
    return ids.value(clicked, MsgResult::None);
}

} // namespace

int TUApp::MsgDlg(const QString& Comment, quint16 Flags)
{
    MessageBoxRequest request;
    request.caption = Caption;
    request.text = Comment;
    request.flags = Flags;
    const ButtonSet set = buttonsFor(Flags);
    const int defaultIndex = qMin<int>((Flags & 0x0F00) >> 8, set.buttons.size() - 1);
    request.defaultButton = set.buttons.at(defaultIndex).second;

    {
        QMutexLocker lock(&answererMutex);
        if (testAnswerer)
            return testAnswerer(request);
    }
    const QByteArray logFile = qgetenv("FERROVANE_TEST_MSGBOX");
    if (!logFile.isEmpty())
        return answerFromEnvironment(request, logFile);

    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return MsgResult::None;
    if (QThread::currentThread() == app->thread())
        return showBox(request);
    // Boxes belong to the main thread; a worker waits for the answer there.
    int result = MsgResult::None;
    QMetaObject::invokeMethod(
        app, [&] { result = showBox(request); }, Qt::BlockingQueuedConnection);
    return result;
}

bool TUApp::ConfirmMsgDlg(const QString& Msg, const QString& DefaultBtn)
{
    const quint16 flags = MsgFlags::MB_ICONQUESTION | MsgFlags::MB_YESNO |
                          (DefaultBtn == QLatin1String("MB_NO") ? MsgFlags::MB_DEFBUTTON2 : 0);
    return MsgDlg(Msg, flags) == MsgResult::IDYES;
}

void TUApp::MsgBox(const QString& Msg)
{
    MsgDlg(Msg, MsgFlags::MB_ICONASTERISK);
}

void TUApp::InforMsgBox(const QString& InforMsg)
{
    MsgDlg(InforMsg, MsgFlags::MB_ICONASTERISK);
}

void TUApp::ErrorMsgBox(const QString& ErrMsg)
{
    MsgDlg(ErrMsg, MsgFlags::MB_ICONHAND);
}

void TUApp::WarningMsgBox(const QString& WarningMsg)
{
    MsgDlg(WarningMsg, MsgFlags::MB_ICONEXCLAMATION);
}
