// The application operations that need widgets: message boxes, the input box, window helpers and
// library loading, which reports its failures in a box.
#include "common/ui/TUAppUi.h"

#include "common/TUApp.h"

#include "common/ui/InputDialog.h"

#include <QApplication>
#include <QFile>
#include <QLibrary>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>

namespace {

QMutex answererMutex;
TUAppUi::Answerer testAnswerer;

} // namespace

void TUAppUi::SetMessageBoxAnswerer(Answerer answerer)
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
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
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
    QMessageBox box(iconFor(request.flags), request.caption, request.text, QMessageBox::NoButton,
                    owner);
    const ButtonSet set = buttonsFor(request.flags);
    QMap<QAbstractButton*, int> ids;
    int place = 0;
    for (const auto& [standard, id] : set.buttons) {
        QPushButton* b = box.addButton(standard);
        if (place < request.buttonTexts.size())
            b->setText(request.buttonTexts.at(place));
        ++place;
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

int TUAppUi::MsgDlg(const QString& Comment, quint16 Flags)
{
    return MsgDlg(Comment, Flags, QStringList());
}

int TUAppUi::MsgDlg(const QString& Comment, quint16 Flags, const QStringList& ButtonTexts)
{
    MessageBoxRequest request;
    request.caption = TUApp::Caption;
    request.text = Comment;
    request.flags = Flags;
    request.buttonTexts = ButtonTexts;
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

bool TUAppUi::ConfirmMsgDlg(const QString& Msg, const QString& DefaultBtn)
{
    const quint16 flags = MsgFlags::MB_ICONQUESTION | MsgFlags::MB_YESNO |
                          (DefaultBtn == QLatin1String("MB_NO") ? MsgFlags::MB_DEFBUTTON2 : 0);
    return MsgDlg(Msg, flags) == MsgResult::IDYES;
}

void TUAppUi::MsgBox(const QString& Msg)
{
    MsgDlg(Msg, MsgFlags::MB_ICONASTERISK);
}

void TUAppUi::InforMsgBox(const QString& InforMsg)
{
    MsgDlg(InforMsg, MsgFlags::MB_ICONASTERISK);
}

void TUAppUi::ErrorMsgBox(const QString& ErrMsg)
{
    MsgDlg(ErrMsg, MsgFlags::MB_ICONHAND);
}

void TUAppUi::WarningMsgBox(const QString& WarningMsg)
{
    MsgDlg(WarningMsg, MsgFlags::MB_ICONEXCLAMATION);
}

void TUAppUi::SetNextPage(QTabWidget* pPage)
{
    if (!pPage || pPage->count() == 0)
        return;
    pPage->setCurrentIndex((pPage->currentIndex() + 1) % pPage->count());
}

void TUAppUi::ShowFormStyle(QWidget* FForm, TFormStyle FFormStyle, TWindowState FWindowState,
                            TPosition FPosition)
{
    if (!FForm)
        return;
    FForm->setWindowFlag(Qt::WindowStaysOnTopHint, FFormStyle == fsStayOnTop);
    QRect area;
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        if (const QScreen* screen = FForm->screen())
            area = screen->availableGeometry();
        break;
    case poMainFormCenter:
    case poOwnerFormCenter:
        if (const QWidget* owner =
                FForm->parentWidget() ? FForm->parentWidget()->window() : nullptr)
            area = owner->frameGeometry();
        else if (const QScreen* screen = FForm->screen())
            area = screen->availableGeometry();
        break;
    default:
        break; // the form keeps the place it has
    }
    if (area.isValid())
        FForm->move(area.center() - FForm->rect().center());
    switch (FWindowState) {
    case wsMinimized:
        FForm->setWindowState(Qt::WindowMinimized);
        break;
    case wsMaximized:
        FForm->setWindowState(Qt::WindowMaximized);
        break;
    default:
        FForm->setWindowState(Qt::WindowNoState);
        break;
    }
}

namespace {

QMutex inputAnswererMutex;
TUAppUi::InputAnswerer inputAnswerer;

const QString cancelledInput = QStringLiteral("X");

QString showInputBox(const InputBoxRequest& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return cancelledInput;
    InputDialog dialog(request.caption, request.prompt, request.defaultText,
                       QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted ? dialog.text() : cancelledInput;
}

} // namespace

void TUAppUi::SetInputBoxAnswerer(InputAnswerer answerer)
{
    QMutexLocker lock(&inputAnswererMutex);
    inputAnswerer = std::move(answerer);
}

QString TUAppUi::InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault)
{
    const InputBoxRequest request{ACaption, APrompt, ADefault};
    {
        QMutexLocker lock(&inputAnswererMutex);
        if (inputAnswerer)
            return inputAnswerer(request).value_or(cancelledInput);
    }
    const QByteArray logFile = qgetenv("FERROVANE_TEST_MSGBOX");
    if (!logFile.isEmpty()) {
        QFile file(QFile::decodeName(logFile));
        if (file.open(QIODevice::Append)) {
            auto oneLine = [](QString t) {
                return t.replace(QLatin1Char('\n'), QLatin1String("\\n"))
                    .replace(QLatin1Char('\r'), QLatin1String("\\r"));
            };
            file.write((QStringLiteral("InputBox\t") + oneLine(ACaption) + QLatin1Char('\t') +
                        oneLine(APrompt) + QLatin1Char('\n'))
                           .toUtf8());
        }
        return ADefault;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return cancelledInput;
    if (QThread::currentThread() == app->thread())
        return showInputBox(request);
    // Dialogs belong to the main thread; a worker waits for the answer there.
    QString result = cancelledInput;
    QMetaObject::invokeMethod(
        app, [&] { result = showInputBox(request); }, Qt::BlockingQueuedConnection);
    return result;
}

bool TUAppUi::OpenDLL(const QString& ADLLName, QLibrary& AHandle, const QString& AFunName,
                      QFunctionPointer& AProc)
{
    if (!AHandle.isLoaded()) {
        AHandle.setFileName(ADLLName);
        if (!AHandle.load()) {
            ErrorMsgBox(QStringLiteral("文件 ") + ADLLName + QStringLiteral(" 打开失败。"));
            return false;
        }
    }
    AProc = AHandle.resolve(AFunName.toLatin1().constData());
    if (!AProc) {
        AHandle.unload();
        ErrorMsgBox(QStringLiteral("无法从 ") + ADLLName + QStringLiteral(" 中获取函数 ") +
                    AFunName + QStringLiteral(" 。"));
        return false;
    }
    return true;
}
