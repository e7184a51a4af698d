#pragma once

#include "common/RetailBarCode.h"
#include "common/ZlibStream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QBuffer;
class QIODevice;
class QLibrary;
class QTabWidget;
class QWidget;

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
    // Words on the buttons in the order of the flags' set (empty: the platform's words).
    QStringList buttonTexts;
};

// One input box as it would be shown; handed to a test answerer instead of a person.
struct InputBoxRequest
{
    QString caption;
    QString prompt;
    QString defaultText;
};

// Application operations: the local error log, message boxes, the input box, shop barcodes,
// tax prices, compression and byte streams. Stateless; reached through the shared instance
// UApp. The operations that show or touch windows (boxes, the input box, SetNextPage,
// ShowFormStyle, OpenDLL) are defined in common/ui, so that a program without windows links
// ferrovane_common alone and a program with them adds ferrovane_common_ui.
class TUApp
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

    static const QString Caption;                 // "Orvane扩展坞"
    static const QString ErrorLogFileName;        // "FerrovaneError.Log"
    static const QString RotatedErrorLogFileName; // "FerrovaneError.1.Log"
    static constexpr qint64 ErrorLogLimit = 10 * 1024 * 1024;

    // Appends one four-line record to FerrovaneError.Log in the program's folder. Never
    // fails towards the caller: any failure leaves the rest of the record unwritten. A record
    // that would take the file past the limit first renames it to FerrovaneError.1.Log
    // (replacing the one kept from before) and starts a new one.
    static void WriteLocalErrLog(const QString& pLogPosition, const QString& pLogContent);
    // Tests lower the limit to see the rotation.
    static void SetErrorLogLimit(qint64 bytes);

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

    // The shop's own EAN-13 for an item code (RetailBarCode::make). A code with a non-digit
    // gives an empty result and the reason in error.
    static QString GetBarCode(const QString& psPluCode, TPluType pePluType,
                              QString* error = nullptr);
    static QString BarCode(const QString& psCode, QString* error = nullptr);
    static bool ValidBarCode(const QString& BarCode);
    // A well-formed item size: two or three whole numbers above zero (up to nine digits
    // each) joined by "*", "＊", "x" or "X", without blanks between them, such as "30*20" or
    // "30x20X10"; blanks around the whole are ignored. An empty text is valid (no size
    // given), as an empty barcode is.
    static bool ValidSpec(const QString& ASpec);
    // True when the text holds no "-".
    static bool ValidValue(const QString& Value) { return !Value.contains(QLatin1Char('-')); }

    // Prices with tax (HJ) and without (WJ); JTaxRate in whole percent; results rounded half
    // away from zero, totals to two decimals.
    static double GetWJPrice(double HJPrice, int JTaxRate, int DecLength);
    static double GetWJTotal(double HJTotal, int JTaxRate);
    static double GetHJPrice(double WJPrice, int JTaxRate, int DecLength);
    static double GetHJTotal(double WJTotal, int JTaxRate);
    // True when JPrice equals JTotal / Count rounded to DecLength decimals; a Count of 0
    // has no price and gives false.
    static bool ValidJPrice(double JTotal, double Count, double JPrice, int DecLength);

    // Replaces the list by "一月" ... "十二月".
    static void AddMonthItems(QStringList& pItems);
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

    // clFastest zlib of the bytes / its inverse; empty input comes back empty. VDeCode of
    // data that is no zlib stream gives false, leaves out unchanged and gives the reason.
    static QByteArray VEnCode(const QByteArray& data);
    static bool VDeCode(const QByteArray& data, QByteArray& out, QString* error = nullptr);
    // See ZlibStream: the whole input from its start, the output back at its start.
    static bool CompressStream(QIODevice& InStream, QIODevice& OutStream, int CompressLevel,
                               QString* error = nullptr);
    static bool DeCompressStream(QIODevice& InStream, QIODevice& OutStream,
                                 QString* error = nullptr);
    // In place with clFastest; on false the text is unchanged. A QString is compressed in its
    // UTF-16 form and held as Base64 text; a byte array holds the zlib bytes themselves.
    static bool CompressStr(QString& Str);
    static bool CompressStr(QByteArray& Str);
    static bool DeCompressStr(QString& Str);
    static bool DeCompressStr(QByteArray& Str);

    // See DateText for the forms accepted.
    static bool DateIsValid(const QString& sDate);
    static bool TimeIsValid(const QString& sTime);
    // Pinyin initials (PinyinInitials).
    static QString ChineseMN(const QString& pStr);
    static QString YesOrNo(bool TureOrFalse)
    {
        return TureOrFalse ? QStringLiteral("1") : QStringLiteral("0");
    }
    static bool TrueOrFalse(const QString& YesOrNo) { return YesOrNo == QLatin1String("1"); }

    // The bytes become the buffer's whole content / the buffer's whole content as bytes;
    // the buffer is left at its start.
    static void VariantToStream(const QByteArray& data, QBuffer& stream);
    static QByteArray StreamToVariant(QBuffer& stream);
    // The byte-array list stream (ByteArrayList).
    static bool VariantArrayToStream(const QList<QByteArray>& items, QIODevice& stream,
                                     QString* error = nullptr);
    static bool StreamToVariantArray(QIODevice& stream, QList<QByteArray>& items,
                                     QString* error = nullptr);

    // Loads ADLLName into AHandle unless it holds a loaded library, then finds AFunName.
    // Failures show an error box ("文件 <name> 打开失败。" / "无法从 <name> 中获取函数
    // <function> 。", the library unloaded then) and give false.
    static bool OpenDLL(const QString& ADLLName, QLibrary& AHandle, const QString& AFunName,
                        QFunctionPointer& AProc);

    // A new GUID, braced and in upper case: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
    static QString UGetGUID();
};

inline constexpr TUApp UApp{};
