/*
 * Signs a zip package with libsodium and verifies it, keeping version and signature inside the
 * archive's own trailing comment so that it stays an ordinary zip. Sign and Verify depend on the
 * same layout: the signed message is every byte from the start of the file through the colon after
 * the version, and the Base64 signature follows it. Both find the comment through findEocd and get
 * its exact length from signatureCommentSize. The key functions create, format and read the keys
 * that the two need, and the version functions define which versions are accepted and how they are
 * ordered.
 */
#include "updater/TPackageSignature.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <sodium.h>

const QByteArray TPackageSignature::CommentPrefix = QByteArrayLiteral("FVSIG2:");

namespace {

constexpr qsizetype EocdSize = 22; // end-of-central-directory record without its comment
// The record stores the comment length in 16 bits.
constexpr qsizetype MaxComment = 0xFFFF;
constexpr qsizetype SignatureSize = crypto_sign_BYTES;

// Base64 turns each started group of 3 bytes into 4 characters: 64 bytes give 66 / 3 * 4 = 88.
constexpr qsizetype EncodedSignatureSize = (SignatureSize + 2) / 3 * 4;

// "FVSIG2:<version>:" and the Base64 signature.
QByteArray signedHead(const QString& version)
{
    return TPackageSignature::CommentPrefix + version.toLatin1() + ':';
}

qsizetype signatureCommentSize(const QString& version)
{
    return signedHead(version).size() + EncodedSignatureSize;
}

// The caller must make sure that pos + 1 lies within the data. The casts to quint8 keep a byte
// above 0x7F from being sign-extended and spoiling the other half.
quint16 readLe16(const QByteArray& data, qsizetype pos)
{
    return static_cast<quint16>(static_cast<quint8>(data[pos]) |
                                (static_cast<quint8>(data[pos + 1]) << 8));
}

// Offset of the end-of-central-directory record whose comment reaches exactly the end of
// the file, or -1 when the data is not a zip archive.
qsizetype findEocd(const QByteArray& data)
{
    if (data.size() < EocdSize)
        return -1;
    // Searches backwards from the last offset where a record fits, no further than the longest
    // comment allows. In a file of 1000 bytes with a 103-byte comment the record is found at 875,
    // as 875 + 22 + 103 = 1000. Requiring that sum to match rejects a chance "PK" sequence whose
    // length field does not lead to the end.
    const qsizetype lowest = qMax<qsizetype>(0, data.size() - EocdSize - MaxComment);
    for (qsizetype pos = data.size() - EocdSize; pos >= lowest; --pos) {
        if (data[pos] == 'P' && data[pos + 1] == 'K' && data[pos + 2] == 5 && data[pos + 3] == 6 &&
            pos + EocdSize + readLe16(data, pos + 20) == data.size())
            return pos;
    }
    return -1;
}

bool initSodium(QString* error)
{
    // sodium_init returns 1 when the library is already initialised, so calling this before every
    // operation is fine.
    if (sodium_init() >= 0)
        return true;
    if (error)
        *error = QStringLiteral("无法初始化签名库 libsodium");
    return false;
}

// Accepts a file with exactly one line left after blank lines and # lines are dropped; trimming
// also removes the carriage return of Windows line ends. The key is assigned only on success.
bool readKeyFile(const QString& path, int size, const QString& what, QByteArray* key,
                 QString* error)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.exists()) {
        if (error)
            *error = QStringLiteral("缺少%1文件 %2").arg(what, name);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取%1文件 %2：%3").arg(what, name, file.errorString());
        return false;
    }
    QList<QByteArray> lines;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            lines.append(line);
    }
    const auto decoded =
        lines.size() == 1
            ? QByteArray::fromBase64Encoding(lines.first(), QByteArray::AbortOnBase64DecodingErrors)
            : QByteArray::FromBase64Result{};
    // With no key line, or more than one, the default result is empty and fails the size test. The
    // same test refuses a secret key given where a public one belongs, since their sizes differ.
    if (!decoded || decoded.decoded.size() != size) {
        if (error)
            *error = QStringLiteral("%1文件 %2 无效").arg(what, name);
        return false;
    }
    *key = decoded.decoded;
    return true;
}

} // namespace

bool TPackageSignature::GenerateKeyPair(QByteArray* publicKey, QByteArray* secretKey,
                                        QString* error)
{
    if (!initSodium(error))
        return false;
    // libsodium writes fixed sizes through bare pointers, so both buffers must have their full
    // length beforehand.
    publicKey->resize(crypto_sign_PUBLICKEYBYTES);
    secretKey->resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey->data()),
                        reinterpret_cast<unsigned char*>(secretKey->data()));
    return true;
}

// Writes what readKeyFile reads back. The comment must be a single line, because a second one
// would lack the # and be taken for a key.
QByteArray TPackageSignature::FormatKeyFile(const QByteArray& key, const QString& comment)
{
    QByteArray text;
    if (!comment.isEmpty())
        text += "# " + comment.toUtf8() + '\n';
    return text + key.toBase64() + '\n';
}

bool TPackageSignature::ReadPublicKeyFile(const QString& path, QByteArray* key, QString* error)
{
    return readKeyFile(path, PublicKeySize, QStringLiteral("发布者公钥"), key, error);
}

bool TPackageSignature::ReadSecretKeyFile(const QString& path, QByteArray* key, QString* error)
{
    return readKeyFile(path, SecretKeySize, QStringLiteral("发布者私钥"), key, error);
}

bool TPackageSignature::IsVersion(const QString& version)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    return pattern.match(version).hasMatch();
}

// Compares part by part as numbers, with missing parts as 0: 1.10 is above 1.9, and 1.2 equals
// 1.2.0. A part that is not a number would also count as 0, so callers should check with IsVersion
// first.
int TPackageSignature::CompareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const qint64 x = left.value(i, QStringLiteral("0")).toLongLong();
        const qint64 y = right.value(i, QStringLiteral("0")).toLongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool TPackageSignature::Sign(const QByteArray& zip, const QByteArray& secretKey,
                             const QString& version, QByteArray* signedZip, QString* error)
{
    if (!initSodium(error))
        return false;
    if (!IsVersion(version)) {
        if (error)
            *error = QStringLiteral("版本号“%1”无效（应为1至4段数字，如1.0.0.2）").arg(version);
        return false;
    }
    if (secretKey.size() != SecretKeySize) {
        if (error)
            *error = QStringLiteral("发布者私钥无效");
        return false;
    }
    const qsizetype eocd = findEocd(zip);
    if (eocd < 0) {
        if (error)
            *error = QStringLiteral("不是 zip 文件");
        return false;
    }
    // An earlier comment (or signature) gives way; the comment length is signed as well.
    QByteArray out = zip.left(eocd + EocdSize);
    // The length must already count the signature that is appended later, because these two bytes
    // are part of the signed message. A length of 103 is stored as 103, 0, low byte first.
    const qsizetype commentSize = signatureCommentSize(version);
    out[eocd + 20] = static_cast<char>(commentSize & 0xFF);
    out[eocd + 21] = static_cast<char>(commentSize >> 8);
    // The version is part of what is signed, so an older signed package cannot pass for a
    // newer one.
    out += signedHead(version);
    unsigned char signature[SignatureSize];
    crypto_sign_detached(signature, nullptr,
                         reinterpret_cast<const unsigned char*>(out.constData()),
                         static_cast<unsigned long long>(out.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    out += QByteArray(reinterpret_cast<const char*>(signature), SignatureSize).toBase64();
    *signedZip = out;
    return true;
}

bool TPackageSignature::Verify(const QByteArray& package, const QByteArray& publicKey,
                               QString* version, QString* error)
{
    if (!initSodium(error))
        return false;
    if (publicKey.size() != PublicKeySize) {
        if (error)
            *error = QStringLiteral("发布者公钥无效");
        return false;
    }
    const QString changed = QStringLiteral("更新包签名校验失败：内容已被改动，或不是本发布者签名");
    const qsizetype eocd = findEocd(package);
    if (eocd < 0) {
        // Bytes added after a signed package hide its directory record.
        const bool zipWithTail = package.lastIndexOf(QByteArrayView("PK\x05\x06", 4)) >= 0;
        if (error)
            *error = zipWithTail ? changed : QStringLiteral("更新包不是 zip 文件");
        return false;
    }
    const qsizetype commentStart = eocd + EocdSize;
    const QByteArray comment = package.mid(commentStart);
    const qsizetype versionEnd = comment.indexOf(':', CommentPrefix.size());
    const QString signedVersion =
        versionEnd < 0 ? QString()
                       : QString::fromLatin1(
                             comment.mid(CommentPrefix.size(), versionEnd - CommentPrefix.size()));
    const QByteArray encoded = comment.mid(versionEnd + 1);
    // The last Base64 group holds one byte of the signature and leaves four bits unused, so
    // several spellings decode to the same 64 bytes. Encoding the result again and comparing it
    // singles out one of them.
    const auto signature =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Only the canonical spelling counts, so that no byte of the file can change unnoticed.
    if (!comment.startsWith(CommentPrefix) || versionEnd < 0 || !IsVersion(signedVersion) ||
        comment.size() != signatureCommentSize(signedVersion) || !signature ||
        signature.decoded.size() != SignatureSize || signature.decoded.toBase64() != encoded) {
        if (error)
            *error = QStringLiteral("更新包没有发布者签名，或签名中没有版本号");
        return false;
    }
    // The message ends just after the second colon, exactly where Sign stood when it signed. With
    // the colon at 14, that is commentStart + 15 bytes.
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature.decoded.constData()),
            reinterpret_cast<const unsigned char*>(package.constData()),
            static_cast<unsigned long long>(commentStart + versionEnd + 1),
            reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0) {
        if (error)
            *error = changed;
        return false;
    }
    // Handed out only now, so a caller never receives a version whose signature did not match.
    if (version)
        *version = signedVersion;
    return true;
}
