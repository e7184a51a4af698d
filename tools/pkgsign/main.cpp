// pkgsign: the publisher's tool for update packages.
//   pkgsign keygen <secret-key-file> <public-key-file>
//   pkgsign sign <secret-key-file> <version> <package.zip> [<signed.zip>]
//   pkgsign verify <public-key-file> <package.zip>
#include "updater/TPackageCheck.h"
#include "updater/TPackageSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

int failed(const QString& message)
{
    QTextStream(stderr) << "pkgsign: " << message << Qt::endl;
    return ExitFailed;
}

int usage()
{
    QTextStream(stderr) << "usage: pkgsign keygen <secret-key-file> <public-key-file>\n"
                           "       pkgsign sign <secret-key-file> <version> <package.zip> "
                           "[<signed.zip>]\n"
                           "       pkgsign verify <public-key-file> <package.zip>"
                        << Qt::endl;
    return ExitUsage;
}

bool readFile(const QString& path, QByteArray* data, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *data = file.readAll();
    return true;
}

bool writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions,
               QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) ||
        file.write(data) != data.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int keygen(const QString& secretPath, const QString& publicPath)
{
    // Never overwrite a key: a lost secret key cannot sign for installed updaters again.
    for (const QString& path : {secretPath, publicPath}) {
        if (QFile::exists(path))
            return failed(QStringLiteral("%1 exists already; not overwritten").arg(path));
    }
    QByteArray publicKey;
    QByteArray secretKey;
    QString error;
    if (!TPackageSignature::GenerateKeyPair(&publicKey, &secretKey, &error))
        return failed(error);
    const QByteArray secretText = TPackageSignature::FormatKeyFile(
        secretKey, QStringLiteral("Ferrovane update publisher secret key - keep it private"));
    const QByteArray publicText = TPackageSignature::FormatKeyFile(
        publicKey, QStringLiteral("Ferrovane update publisher public key"));
    if (!writeFile(secretPath, secretText, QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                   &error) ||
        !writeFile(publicPath, publicText,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther,
                   &error))
        return failed(error);
    QTextStream(stdout) << "public key: " << publicKey.toBase64() << Qt::endl;
    return ExitOk;
}

int sign(const QString& secretPath, const QString& version, const QString& inPath,
         const QString& outPath)
{
    QByteArray secretKey;
    QByteArray zip;
    QByteArray signedZip;
    QString error;
    if (!TPackageSignature::ReadSecretKeyFile(secretPath, &secretKey, &error) ||
        !readFile(inPath, &zip, &error))
        return failed(error);
    // Refuse here what the updater would refuse on the users' machines.
    if (!TPackageCheck(QString(), -1).Check(zip, &error))
        return failed(error);
    if (!TPackageSignature::Sign(zip, secretKey, version, &signedZip, &error))
        return failed(error);
    if (!writeFile(outPath, signedZip,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther,
                   &error))
        return failed(error);
    QTextStream(stdout) << "signed " << outPath << " as version " << version << Qt::endl;
    return ExitOk;
}

int verify(const QString& publicPath, const QString& packagePath)
{
    QByteArray publicKey;
    QByteArray package;
    QString version;
    QString error;
    if (!TPackageSignature::ReadPublicKeyFile(publicPath, &publicKey, &error) ||
        !readFile(packagePath, &package, &error) ||
        !TPackageSignature::Verify(package, publicKey, &version, &error) ||
        !TPackageCheck(QString(), -1).Check(package, &error))
        return failed(error);
    QTextStream(stdout) << "good signature: " << packagePath << ", version " << version << Qt::endl;
    return ExitOk;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("keygen") && args.size() == 3)
        return keygen(args.at(1), args.at(2));
    if (command == QLatin1String("sign") && (args.size() == 4 || args.size() == 5))
        return sign(args.at(1), args.at(2), args.at(3), args.value(4, args.at(3)));
    if (command == QLatin1String("verify") && args.size() == 3)
        return verify(args.at(1), args.at(2));
    return usage();
}
