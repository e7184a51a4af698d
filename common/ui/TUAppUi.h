#pragma once

#include "common/TUApp.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLibrary;
class QTabWidget;
class QWidget;

// Message-box style bits and button identifiers, with the values stored answers and test
// records use.
namespace MsgFlags {
inline constexpr quint16 MB_OK = 0x0000;
inline constexpr quint16 MB_OKCANCEL = 0x0001;
inline constexpr quint16 MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr quint16 MB_YESNOCANCEL = 0x0003;
inline constexpr quint16 MB_YESNO = 0x0004;
inline constexpr quint16 MB_RETRYCANCEL = 0x0005;
inline constexpr quint16 MB_ICONHAND = 0x0010;
inline constexpr quint16 MB_ICONQUESTION = 0x0020;
inline constexpr quint16 MB_ICONEXCLAMATION = 0x0030;
inline constexpr quint16 MB_ICONASTERISK = 0x0040;
inline constexpr quint16 MB_DEFBUTTON2 = 0x0100;
inline constexpr quint16 MB_DEFBUTTON3 = 0x0200;
} // namespace MsgFlags

namespace MsgResult {
inline constexpr int None = 0; // no box could be shown
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
} // namespace MsgResult

// One message box as it would be shown; handed to a test answerer instead of a person.
struct MessageBoxRequest
{
    QString caption;
    QString text;
    quint16 flags = 0;
    int defaultButton = 0; // identifier of the button Enter would press
    // Words on the buttons in the order of the flags' set (empty: the toolkit's words).
    QStringList buttonTexts;
};

// One input box as it would be shown; handed to a test answerer instead of a person.
struct InputBoxRequest
{
    QString caption;
    QString prompt;
    QString defaultText;
};

// The application operations (TUApp) with those that show or touch windows: message boxes,
// the input box, the window helpers and library loading, which reports its failures in a
// box. Stateless.
class TUAppUi : public TUApp
{
public:
    enum TFormStyle
    {
        fsNormal,
        fsMDIChild,
        fsMDIForm,
        fsStayOnTop
    };
    enum TWindowState
    {
        wsNormal,
        wsMinimized,
        wsMaximized
    };
    enum TPosition
    {
        poDesigned,
        poDefault,
        poDefaultPosOnly,
        poDefaultSizeOnly,
        poScreenCenter,
        poDesktopCenter,
        poMainFormCenter,
        poOwnerFormCenter
    };

    // The one message-box primitive: returns the identifier of the pressed button, or 0
    // when no box could be shown.
    static int MsgDlg(const QString& Comment, quint16 Flags);
    // The same with the buttons worded for the question ("保存", "不保存", "取消"); the
    // answer is still the identifier of the flags' button at that place.
    static int MsgDlg(const QString& Comment, quint16 Flags, const QStringList& ButtonTexts);
    // Yes/No question; No is preselected only when DefaultBtn is exactly "MB_NO".
    static bool ConfirmMsgDlg(const QString& Msg, const QString& DefaultBtn = QString());
    static void MsgBox(const QString& Msg);
    static void InforMsgBox(const QString& InforMsg);
    static void ErrorMsgBox(const QString& ErrMsg);
    static void WarningMsgBox(const QString& WarningMsg);

    // Tests answer boxes instead of a person. The environment variable
    // FERROVANE_TEST_MSGBOX=<file> does the same for a whole process (for programs that
    // tests start): each box is appended to <file> as "flags<TAB>text" and answered
    // with its default button.
    using Answerer = std::function<int(const MessageBoxRequest&)>;
    static void SetMessageBoxAnswerer(Answerer answerer);

    // Activates the page after the current one; after the last one the first.
    static void SetNextPage(QTabWidget* pPage);
    // Sets stay-on-top (fsStayOnTop; the MDI styles have no counterpart and mean normal),
    // the position and the window state.
    static void ShowFormStyle(QWidget* FForm, TFormStyle FFormStyle, TWindowState FWindowState,
                              TPosition FPosition);

    // Modal input box (InputDialog); the entered text on OK, "X" on any other close.
    static QString InputBox(const QString& ACaption, const QString& APrompt,
                            const QString& ADefault);
    // Tests answer input boxes instead of a person: the answerer returns the text, or
    // nullopt for Cancel. FERROVANE_TEST_MSGBOX=<file> answers every input box of a process
    // with OK and its default text and records "InputBox<TAB>caption<TAB>prompt" in <file>.
    using InputAnswerer = std::function<std::optional<QString>(const InputBoxRequest&)>;
    static void SetInputBoxAnswerer(InputAnswerer answerer);

    // Loads ADLLName into AHandle unless it holds a loaded library, then finds AFunName.
    // Failures show an error box ("文件 <name> 打开失败。" / "无法从 <name> 中获取函数
    // <function> 。", the library unloaded then) and give false.
    static bool OpenDLL(const QString& ADLLName, QLibrary& AHandle, const QString& AFunName,
                        QFunctionPointer& AProc);
};
