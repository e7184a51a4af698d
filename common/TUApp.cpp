#include "common/TUApp.h"

#include "common/ByteArrayList.h"
#include "common/DateText.h"
#include "common/FileAccess.h"
#include "common/InputDialog.h"
#include "common/NarrowCodePage.h"
#include "common/PinyinInitials.h"
#include "common/TUNumeric.h"
#include "common/TUSystem.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QLibrary>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cmath>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const QString TUApp::Caption = QStringLiteral("Orvane扩展坞");
const QString TUApp::ErrorLogFileName = QStringLiteral("FerrovaneError.Log");
const QString TUApp::RotatedErrorLogFileName = QStringLiteral("FerrovaneError.1.Log");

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
std::atomic<qint64> errorLogLimit{TUApp::ErrorLogLimit};

} // namespace

void TUApp::WriteLocalErrLog(const QString& pLogPosition, const QString& pLogContent)
{
    try {
        const QByteArray path = QFile::encodeName(TUSystem::GetStatePath() + ErrorLogFileName);
        // Appending; the exclusive lock lets readers in but keeps a second writer out, and
        // that writer loses its record silently.
        int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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
        qint64 recordSize = 0;
        for (const QByteArray& line : lines)
            recordSize += line.size();
        // The log stays bounded: a record that would take it past the limit goes to a new
        // file, and the full one replaces the one kept from before.
        struct stat status = {};
        if (::fstat(fd, &status) == 0 && status.st_size > 0 &&
            status.st_size + recordSize > errorLogLimit.load()) {
            const QByteArray kept =
                QFile::encodeName(TUSystem::GetStatePath() + RotatedErrorLogFileName);
            if (::rename(path.constData(), kept.constData()) == 0) {
                ::close(fd);
                fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0)
                    return;
                if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                    ::close(fd);
                    return;
                }
            }
        }
        for (const QByteArray& line : lines) {
            if (!writeAll(fd, line))
                break;
        }
        ::close(fd);
    } catch (...) {
        // The last resort of error reporting reports nothing itself.
    }
}

void TUApp::SetErrorLogLimit(qint64 bytes)
{
    errorLogLimit.store(bytes);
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

QString TUApp::GetBarCode(const QString& psPluCode, TPluType pePluType, QString* error)
{
    return RetailBarCode::make(psPluCode, pePluType, error);
}

QString TUApp::BarCode(const QString& psCode, QString* error)
{
    return GetBarCode(psCode, TPluType::common, error);
}

bool TUApp::ValidBarCode(const QString& BarCode)
{
    return RetailBarCode::isValid(BarCode);
}

bool TUApp::ValidSpec(const QString& ASpec)
{
    const QString size = ASpec.trimmed();
    if (size.isEmpty())
        return true;
    static const QRegularExpression form(QStringLiteral("^\\d{1,9}(?:[*＊xX]\\d{1,9}){1,2}$"));
    if (!form.match(size).hasMatch())
        return false;
    static const QRegularExpression separators(QStringLiteral("[*＊xX]"));
    const QStringList parts = size.split(separators);
    for (const QString& part : parts) {
        if (part.toLongLong() <= 0)
            return false;
    }
    return true;
}

double TUApp::GetWJPrice(double HJPrice, int JTaxRate, int DecLength)
{
    return TUNumeric::Round(HJPrice / (1 + JTaxRate / 100.0), DecLength);
}

double TUApp::GetWJTotal(double HJTotal, int JTaxRate)
{
    return GetWJPrice(HJTotal, JTaxRate, 2);
}

double TUApp::GetHJPrice(double WJPrice, int JTaxRate, int DecLength)
{
    return TUNumeric::Round(WJPrice * (1 + JTaxRate / 100.0), DecLength);
}

double TUApp::GetHJTotal(double WJTotal, int JTaxRate)
{
    return GetHJPrice(WJTotal, JTaxRate, 2);
}

bool TUApp::ValidJPrice(double JTotal, double Count, double JPrice, int DecLength)
{
    if (Count == 0)
        return false;
    const double expected = TUNumeric::Round(JTotal / Count, DecLength);
    // Both sides stand for decimals; a difference far below the last decimal is binary noise.
    return std::fabs(expected - JPrice) <= 1e-9 * std::max(1.0, std::fabs(expected));
}

void TUApp::AddMonthItems(QStringList& pItems)
{
    pItems = {QStringLiteral("一月"), QStringLiteral("二月"),   QStringLiteral("三月"),
              QStringLiteral("四月"), QStringLiteral("五月"),   QStringLiteral("六月"),
              QStringLiteral("七月"), QStringLiteral("八月"),   QStringLiteral("九月"),
              QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")};
}

void TUApp::SetNextPage(QTabWidget* pPage)
{
    if (!pPage || pPage->count() == 0)
        return;
    pPage->setCurrentIndex((pPage->currentIndex() + 1) % pPage->count());
}

void TUApp::ShowFormStyle(QWidget* FForm, TFormStyle FFormStyle, TWindowState FWindowState,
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
TUApp::InputAnswerer inputAnswerer;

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

void TUApp::SetInputBoxAnswerer(InputAnswerer answerer)
{
    QMutexLocker lock(&inputAnswererMutex);
    inputAnswerer = std::move(answerer);
}

QString TUApp::InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault)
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

QByteArray TUApp::VEnCode(const QByteArray& data)
{
    if (data.isEmpty())
        return data;
    QByteArray out;
    // Compressing bytes in memory has no way to fail short of memory.
    ZlibStream::compress(data, out, clFastest);
    return out;
}

bool TUApp::VDeCode(const QByteArray& data, QByteArray& out, QString* error)
{
    if (data.isEmpty()) {
        out = data;
        return true;
    }
    return ZlibStream::decompress(data, out, error);
}

bool TUApp::CompressStream(QIODevice& InStream, QIODevice& OutStream, int CompressLevel,
                           QString* error)
{
    return ZlibStream::compress(InStream, OutStream, CompressLevel, error);
}

bool TUApp::DeCompressStream(QIODevice& InStream, QIODevice& OutStream, QString* error)
{
    return ZlibStream::decompress(InStream, OutStream, error);
}

bool TUApp::CompressStr(QString& Str)
{
    const QByteArray utf16(reinterpret_cast<const char*>(Str.utf16()), Str.size() * 2);
    QByteArray packed;
    if (!ZlibStream::compress(utf16, packed, clFastest))
        return false;
    Str = QString::fromLatin1(packed.toBase64());
    return true;
}

bool TUApp::CompressStr(QByteArray& Str)
{
    QByteArray packed;
    if (!ZlibStream::compress(Str, packed, clFastest))
        return false;
    Str = packed;
    return true;
}

bool TUApp::DeCompressStr(QString& Str)
{
    for (const QChar c : std::as_const(Str)) {
        if (c.unicode() > 0x7F)
            return false;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        Str.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    QByteArray utf16;
    if (!decoded || !ZlibStream::decompress(*decoded, utf16) || utf16.size() % 2 != 0)
        return false;
    Str = QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
    return true;
}

bool TUApp::DeCompressStr(QByteArray& Str)
{
    QByteArray plain;
    if (!ZlibStream::decompress(Str, plain))
        return false;
    Str = plain;
    return true;
}

bool TUApp::DateIsValid(const QString& sDate)
{
    return DateText::parseDate(sDate).isValid();
}

bool TUApp::TimeIsValid(const QString& sTime)
{
    return DateText::parseTime(sTime).isValid();
}

QString TUApp::ChineseMN(const QString& pStr)
{
    return PinyinInitials::of(pStr);
}

void TUApp::VariantToStream(const QByteArray& data, QBuffer& stream)
{
    const bool wasOpen = stream.isOpen();
    // Reopening must not empty the new content again.
    const QIODevice::OpenMode mode = stream.openMode() & ~(QIODevice::Truncate | QIODevice::Append);
    if (wasOpen)
        stream.close();
    stream.setData(data);
    stream.open(wasOpen ? mode : QIODevice::ReadWrite);
    stream.seek(0);
}

QByteArray TUApp::StreamToVariant(QBuffer& stream)
{
    if (stream.isOpen())
        stream.seek(0);
    return stream.data();
}

bool TUApp::VariantArrayToStream(const QList<QByteArray>& items, QIODevice& stream, QString* error)
{
    return ByteArrayList::write(items, stream, error);
}

bool TUApp::StreamToVariantArray(QIODevice& stream, QList<QByteArray>& items, QString* error)
{
    return ByteArrayList::read(stream, items, error);
}

bool TUApp::OpenDLL(const QString& ADLLName, QLibrary& AHandle, const QString& AFunName,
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

QString TUApp::UGetGUID()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
