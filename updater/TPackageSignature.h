#pragma once

#include <QByteArray>
#include <QString>

// The publisher's Ed25519 signature carried inside an update package. The zip comment holds
// "FVSIG2:", the package's version, ":" and the Base64 signature; everything before the
// signature (the comment length and the version included) is signed, so the package stays a
// valid zip, any changed byte is caught and the version cannot be changed.
class TPackageSignature
{
public:
    static constexpr int PublicKeySize = 32;
    static constexpr int SecretKeySize = 64;
    static const QByteArray CommentPrefix; // "FVSIG2:"

    // A fresh key pair.
    static bool GenerateKeyPair(QByteArray* publicKey, QByteArray* secretKey, QString* error);

    // Key files: one line of Base64; blank lines and lines starting with '#' are ignored.
    static QByteArray FormatKeyFile(const QByteArray& key, const QString& comment);
    static bool ReadPublicKeyFile(const QString& path, QByteArray* key, QString* error);
    static bool ReadSecretKeyFile(const QString& path, QByteArray* key, QString* error);

    // A version as packages carry it: one to four dot-separated numbers ("1.0.0.2").
    static bool IsVersion(const QString& version);
    // Compares two such versions number by number (missing parts count as 0): <0, 0, >0.
    static int CompareVersions(const QString& a, const QString& b);

    // Returns the zip with its comment replaced by the version and the signature.
    static bool Sign(const QByteArray& zip, const QByteArray& secretKey, const QString& version,
                     QByteArray* signedZip, QString* error);
    // True only when the package carries a signature made with the key's partner; the
    // signed version goes to version.
    static bool Verify(const QByteArray& package, const QByteArray& publicKey, QString* version,
                       QString* error);
};
