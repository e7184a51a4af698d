#pragma once

#include <QByteArray>
#include <QString>

// The publisher's Ed25519 signature carried inside an update package. The zip comment holds
// "FVSIG1:" and the Base64 signature; everything before the comment (the comment length
// included) is signed, so the package stays a valid zip and any changed byte is caught.
class TPackageSignature
{
public:
    static constexpr int PublicKeySize = 32;
    static constexpr int SecretKeySize = 64;
    static const QByteArray CommentPrefix; // "FVSIG1:"

    // A fresh key pair.
    static bool GenerateKeyPair(QByteArray* publicKey, QByteArray* secretKey, QString* error);

    // Key files: one line of Base64; blank lines and lines starting with '#' are ignored.
    static QByteArray FormatKeyFile(const QByteArray& key, const QString& comment);
    static bool ReadPublicKeyFile(const QString& path, QByteArray* key, QString* error);
    static bool ReadSecretKeyFile(const QString& path, QByteArray* key, QString* error);

    // Returns the zip with its comment replaced by the signature.
    static bool Sign(const QByteArray& zip, const QByteArray& secretKey, QByteArray* signedZip,
                     QString* error);
    // True only when the package carries a signature made with the key's partner.
    static bool Verify(const QByteArray& package, const QByteArray& publicKey, QString* error);
};
