#include "common/TUApp.h"

#include "common/ByteArrayList.h"
#include "common/DateText.h"
#include "common/FileAccess.h"
#include "common/NarrowCodePage.h"
#include "common/PinyinInitials.h"
#include "common/TUNumeric.h"
#include "common/TUSystem.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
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
        // A file without write bits is read-only for every user, root included (root could
        // write it anyway), so a log the administrator froze stays as it is.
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

QString TUApp::UGetGUID()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
