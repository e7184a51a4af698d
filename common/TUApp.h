#pragma once

#include <QString>

#include <functional>

// Windows message-box style bits and button identifiers; callers keep using them.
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
};

// Application operations: the local error log and the message boxes. Stateless; reached
// through the shared instance UApp.
class TUApp
{
public:
    static const QString Caption; // "Orvane扩展坞"
    static const QString ErrorLogFileName; // "FerrovaneError.Log"

    // Appends one four-line record to FerrovaneError.Log in the program's folder. Never
    // fails towards the caller: any failure leaves the rest of the record unwritten.
    static void WriteLocalErrLog(const QString& pLogPosition, const QString& pLogContent);

    // The one message-box primitive: returns the identifier of the pressed button, or 0
    // when no box could be shown.
    static int MsgDlg(const QString& Comment, quint16 Flags);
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
};

inline constexpr TUApp UApp{};
