#include "common/NarrowCodePage.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipBuilder.h"
#include "tests/updater/FolderListing.h"
#include "updater/TEntryPath.h"
#include "updater/TPackageCheck.h"
#include "updater/TPackageInstaller.h"
#include "updater/TPackageSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Newer than the version this build installs.
const QString NewVersion = QStringLiteral("1.0.0.2");

QByteArray flipped(QByteArray data, qsizetype pos)
{
    data[pos] = static_cast<char>(data[pos] ^ 0x01);
    return data;
}

// Bytes that deflate hardly shrinks.
QByteArray noise(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private:
    QByteArray m_public;
    QByteArray m_secret;
    QByteArray m_otherPublic;
    QByteArray m_otherSecret;

    // declaredName/declaredSize: an entry whose header declares another unpacked size.
    QByteArray signedZip(const ZipBuilder& builder, const QByteArray& secret = {},
                         const QByteArray& declaredName = {}, quint32 declaredSize = 0)
    {
        QString error;
        QByteArray zip = builder.build(&error);
        [&] { QVERIFY2(!zip.isEmpty(), qPrintable(error)); }();
        if (!declaredName.isEmpty()) {
            zip = ZipBuilder::declaringSize(zip, declaredName, declaredSize);
            [&] { QVERIFY(!zip.isEmpty()); }();
        }
        QByteArray out;
        const bool ok = TPackageSignature::Sign(zip, secret.isEmpty() ? m_secret : secret,
                                                NewVersion, &out, &error);
        [&] { QVERIFY2(ok, qPrintable(error)); }();
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(TPackageSignature::GenerateKeyPair(&m_public, &m_secret, &error),
                 qPrintable(error));
        QVERIFY(TPackageSignature::GenerateKeyPair(&m_otherPublic, &m_otherSecret, &error));
        QCOMPARE(m_public.size(), TPackageSignature::PublicKeySize);
        QCOMPARE(m_secret.size(), TPackageSignature::SecretKeySize);
    }

    void verify_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<bool>("otherKey");
        QTest::addColumn<QString>("expectedError"); // empty: verifies

        const QByteArray zip = ZipBuilder()
                                   .file("Ferrovane", QByteArray(3000, 'x'))
                                   .file("sub/readme.txt", "hello", ZipBuilder::Store)
                                   .build();
        QVERIFY(!zip.isEmpty());
        QByteArray good;
        QVERIFY(TPackageSignature::Sign(zip, m_secret, NewVersion, &good, nullptr));
        const qsizetype comment =
            good.size() - (TPackageSignature::CommentPrefix.size() + NewVersion.size() + 1 + 88);
        const QString changed = QStringLiteral("签名校验失败");

        QTest::newRow("signed") << good << false << QString();
        QTest::newRow("first byte changed") << flipped(good, 0) << false << changed;
        QTest::newRow("entry data changed") << flipped(good, 60) << false << changed;
        QTest::newRow("central directory changed")
            << flipped(good, comment - 30) << false << changed;
        QByteArray otherSignature = good;
        otherSignature[good.size() - 5] = good[good.size() - 5] == 'A' ? 'B' : 'A';
        QTest::newRow("signature changed") << otherSignature << false << changed;
        // Base64 leaves spare bits in the last character: changing them is still a change.
        QByteArray spareBits = good;
        const QByteArray alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        spareBits[good.size() - 3] = alphabet[alphabet.indexOf(good[good.size() - 3]) ^ 1];
        QTest::newRow("spare bits of the signature")
            << spareBits << false << QStringLiteral("没有发布者签名");
        QTest::newRow("byte appended") << good + 'x' << false << changed;
        QTest::newRow("unsigned zip") << zip << false << QStringLiteral("没有发布者签名");
        // The version is signed: another version in the comment breaks the signature.
        QByteArray otherVersion = good;
        otherVersion.replace(TPackageSignature::CommentPrefix + NewVersion.toLatin1(),
                             TPackageSignature::CommentPrefix + QByteArray("9.0.0.2"));
        QTest::newRow("version changed") << otherVersion << false << changed;
        QTest::newRow("other key") << good << true << changed;
        QTest::newRow("error page") << QByteArray("<html><body>404 Not Found</body></html>")
                                    << false << QStringLiteral("不是 zip 文件");
        QTest::newRow("empty") << QByteArray() << false << QStringLiteral("不是 zip 文件");
    }

    void verify()
    {
        QFETCH(QByteArray, package);
        QFETCH(bool, otherKey);
        QFETCH(QString, expectedError);
        QString error;
        const bool ok = TPackageSignature::Verify(package, otherKey ? m_otherPublic : m_public,
                                                  nullptr, &error);
        QCOMPARE(ok, expectedError.isEmpty());
        QVERIFY2(error.contains(expectedError), qPrintable(error));
    }

    // A signed package is still an ordinary zip, and signing again replaces the signature
    // (and any comment a packer left) instead of stacking them.
    void signingKeepsAZipAndReplacesTheComment()
    {
        const QByteArray first = signedZip(ZipBuilder().file("a.txt", "A"), m_otherSecret);
        QByteArray second;
        QString error;
        QVERIFY2(TPackageSignature::Sign(first, m_secret, NewVersion, &second, &error),
                 qPrintable(error));
        QCOMPARE(second.size(), first.size());
        QString version;
        QVERIFY(TPackageSignature::Verify(second, m_public, &version, &error));
        QCOMPARE(version, NewVersion);
        QVERIFY(!TPackageSignature::Verify(second, m_otherPublic, nullptr, &error));
        QVERIFY2(TPackageCheck(QString(), -1).Check(second, &error), qPrintable(error));

        QVERIFY(!TPackageSignature::Sign("not a zip", m_secret, NewVersion, &second, &error));
        QCOMPARE(error, QStringLiteral("不是 zip 文件"));
    }

    void keyFiles_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<missing>" for no file
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("with comment")
            << TPackageSignature::FormatKeyFile(m_public, "publisher") << QString();
        QTest::newRow("bare, CRLF") << m_public.toBase64() + "\r\n" << QString();
        QTest::newRow("missing") << QByteArray("<missing>")
                                 << QStringLiteral("缺少发布者公钥文件 publisher.pub");
        QTest::newRow("empty") << QByteArray()
                               << QStringLiteral("发布者公钥文件 publisher.pub 无效");
        QTest::newRow("not base64")
            << QByteArray("@@@@\n") << QStringLiteral("发布者公钥文件 publisher.pub 无效");
        QTest::newRow("secret key")
            << m_secret.toBase64() << QStringLiteral("发布者公钥文件 publisher.pub 无效");
        QTest::newRow("two keys") << m_public.toBase64() + "\n" + m_public.toBase64()
                                  << QStringLiteral("发布者公钥文件 publisher.pub 无效");
    }

    void keyFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedError);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("publisher.pub"));
        if (content != "<missing>")
            QVERIFY(TestFiles::write(path, content));
        QByteArray key;
        QString error;
        QCOMPARE(TPackageSignature::ReadPublicKeyFile(path, &key, &error), expectedError.isEmpty());
        QCOMPARE(error, expectedError);
        if (expectedError.isEmpty())
            QCOMPARE(key, m_public);
    }

    void entryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("parts"); // empty with an error
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("file") << "Ferrovane" << QStringList{"Ferrovane"} << QString();
        QTest::newRow("subfolder") << "sub/a.txt" << QStringList{"sub", "a.txt"} << QString();
        QTest::newRow("folder") << "sub/" << QStringList{"sub"} << QString();
        QTest::newRow("dots and doubles") << "./a//b" << QStringList{"a", "b"} << QString();
        QTest::newRow("backslash") << "sub\\a.txt" << QStringList{"sub", "a.txt"} << QString();
        QTest::newRow("dotted name") << "..a/b.." << QStringList{"..a", "b.."} << QString();
        QTest::newRow("parent") << "../x" << QStringList{} << "指向程序目录之外";
        QTest::newRow("parent inside") << "a/../../x" << QStringList{} << "指向程序目录之外";
        QTest::newRow("parent backslash") << "a\\..\\..\\x" << QStringList{} << "指向程序目录之外";
        QTest::newRow("absolute") << "/etc/x" << QStringList{} << "是绝对路径";
        QTest::newRow("drive") << "C:/x" << QStringList{} << "是绝对路径";
        QTest::newRow("root backslash") << "\\x" << QStringList{} << "是绝对路径";
        QTest::newRow("empty") << "" << QStringList{} << "无名称";
    }

    void entryNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, parts);
        QFETCH(QString, expectedError);
        QStringList found;
        QString error;
        QCOMPARE(TEntryPath::Split(name, &found, &error), expectedError.isEmpty());
        QCOMPARE(found, parts);
        QVERIFY2(error.contains(expectedError), qPrintable(error));
    }

    void linkTargets_data()
    {
        QTest::addColumn<QStringList>("entry");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("resolved");
        QTest::addColumn<bool>("ok");
        QTest::newRow("sibling") << QStringList{"lib", "a.so"} << "a.so.1"
                                 << QStringList{"lib", "a.so.1"} << true;
        QTest::newRow("up one") << QStringList{"bin", "x"} << "../lib/x" << QStringList{"lib", "x"}
                                << true;
        QTest::newRow("to the folder") << QStringList{"bin", "x"} << ".." << QStringList{} << true;
        QTest::newRow("out") << QStringList{"bin", "x"} << "../../etc" << QStringList{} << false;
        QTest::newRow("absolute") << QStringList{"x"} << "/etc/passwd" << QStringList{} << false;
        QTest::newRow("empty") << QStringList{"x"} << "" << QStringList{} << false;
    }

    void linkTargets()
    {
        QFETCH(QStringList, entry);
        QFETCH(QString, target);
        QFETCH(QStringList, resolved);
        QFETCH(bool, ok);
        QStringList found;
        QString error;
        QCOMPARE(TEntryPath::ResolveLinkTarget(entry, target, &found, &error), ok);
        QCOMPARE(found, resolved);
        QCOMPARE(error.isEmpty(), ok);
    }

    void install_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("expected");  // "path=content", "path->target" or "!path"
        QTest::addColumn<QString>("expectedError"); // empty: applied and deleted

        const QByteArray gbkName = NarrowCodePage::encode(QStringLiteral("说明.txt"));
        QTest::newRow("files, folders, methods")
            << signedZip(ZipBuilder()
                             .file("Ferrovane", "new host", ZipBuilder::Deflate)
                             .folder("empty/")
                             .file("sub/deeper/a.txt", "stored", ZipBuilder::Store)
                             .file("Ferrovane.ini", "[x]\r\n")
                             .file(gbkName, "gbk")
                             .file("sub/链接.txt", "utf8"))
            << "old"
            << QStringList{"Ferrovane=new host", "sub/deeper/a.txt=stored", "Ferrovane.ini=[x]\r\n",
                           "说明.txt=gbk",       "sub/链接.txt=utf8",       "empty/"}
            << QString();
        QTest::newRow("link inside")
            << signedZip(ZipBuilder().file("lib/a.so.1", "lib").link("lib/a.so", "a.so.1")) << ""
            << QStringList{"lib/a.so->a.so.1", "lib/a.so=lib"} << QString();
        QTest::newRow("bzip2 refused")
            << signedZip(ZipBuilder().file("a.txt", "A").file("b.txt", "B", ZipBuilder::Bzip2))
            << "" << QStringList{"!a.txt", "!b.txt"} << "压缩方式不受支持";
        QTest::newRow("climbing entry last")
            << signedZip(ZipBuilder().file("a.txt", "A").file("../escape.txt", "E")) << ""
            << QStringList{"!a.txt", "!../escape.txt"} << "指向程序目录之外";
        QTest::newRow("absolute entry")
            << signedZip(ZipBuilder().file("a.txt", "A").file("/tmp/novalit-abs.txt", "E")) << ""
            << QStringList{"!a.txt"} << "是绝对路径";
        QTest::newRow("link out") << signedZip(
                                         ZipBuilder().file("a.txt", "A").link("etc", "../../etc"))
                                  << "" << QStringList{"!a.txt", "!etc"} << "符号链接";
        QTest::newRow("link then write through it")
            << signedZip(ZipBuilder().link("up", "..").file("up/escape.txt", "E")) << ""
            << QStringList{"!up", "!../escape.txt"} << "符号链接";
        QTest::newRow("existing link out")
            << signedZip(ZipBuilder().file("a.txt", "A").file("data/x.txt", "X")) << "outsideLink"
            << QStringList{"!a.txt", "!../outside/x.txt"} << "经由符号链接";
        QTest::newRow("link onto an outside link")
            << signedZip(ZipBuilder().link("lib", "data").file("lib/x.txt", "X")) << "outsideLink"
            << QStringList{"!lib", "!../outside/x.txt"} << "符号链接";
        QTest::newRow("existing relative link out")
            << signedZip(ZipBuilder().file("a.txt", "A").file("data/x.txt", "X"))
            << "relOutsideLink" << QStringList{"!a.txt", "!../outside/x.txt"} << "经由符号链接";
        QTest::newRow("existing link inside")
            << signedZip(ZipBuilder().file("data/x.txt", "X")) << "insideLink"
            << QStringList{"real/x.txt=X"} << QString();
        QTest::newRow("absolute link")
            << signedZip(ZipBuilder().file("a.txt", "A").link("etc", "/etc")) << ""
            << QStringList{"!a.txt", "!etc"} << "符号链接";
        // Each link stays inside on its own; together they lead out.
        QTest::newRow("link chain")
            << signedZip(ZipBuilder().file("a.txt", "A").link("x", ".").link("x/e", "../etc")) << ""
            << QStringList{"!a.txt", "!x", "!e"} << "指向程序目录之外的符号链接";
        QTest::newRow("link chain written through")
            << signedZip(
                   ZipBuilder().link("x", ".").link("x/up", "..").file("x/up/escape.txt", "E"))
            << "" << QStringList{"!x", "!up"} << "指向程序目录之外";
        QTest::newRow("link re-pointed later")
            << signedZip(
                   ZipBuilder().folder("s/").link("q", "s").link("p", "q/..").link("./q", "."))
            << "" << QStringList{"!s", "!q", "!p"} << "p 是指向程序目录之外的符号链接";
        QTest::newRow("link loop")
            << signedZip(ZipBuilder().link("a", "b").link("b", "a").file("a/x", "X")) << ""
            << QStringList{"!a", "!b"} << "层数过多";
        QTest::newRow("links resolved inside")
            << signedZip(ZipBuilder().link("x", ".").link("x/lib", "real").file("lib/a.so", "L"))
            << "" << QStringList{"lib->real", "real/a.so=L", "x/real/a.so=L"} << QString();
        QTest::newRow("second entry blocked")
            << signedZip(
                   ZipBuilder().file("Ferrovane", "new host").file("blocked", "B").file("c", "C"))
            << "old,blockedDir" << QStringList{"Ferrovane=old host", "blocked/", "!c"}
            << "已有同名文件夹";
        QTest::newRow("file in the way of a folder")
            << signedZip(ZipBuilder().file("a", "A").file("a/b", "B")) << "" << QStringList{"!a"}
            << "已有同名文件";
        // 2 GiB of zeros deflate to about 2 MB; a header declaring the size says as much.
        QTest::newRow("bomb")
            << signedZip(ZipBuilder().file("a.txt", "A").file("big", QByteArray(4 << 20, '\0')), {},
                         "big", 0x80000001u)
            << "" << QStringList{"!a.txt", "!big"} << "超过 2 GiB";
        QTest::newRow("ratio")
            << signedZip(ZipBuilder().file("a.txt", "A").file("zeros", QByteArray(1 << 20, '\0')))
            << "" << QStringList{"!a.txt", "!zeros"} << "zeros 的压缩比超过 200:1";
        QTest::newRow("stored, nothing to inflate")
            << signedZip(ZipBuilder().file("stored", QByteArray(1 << 16, 'z'), ZipBuilder::Store))
            << "" << QStringList{"stored=" + QString(1 << 16, 'z')} << QString();
        // The header says 1000 bytes; the data goes on. Found only while writing.
        QTest::newRow("size lies")
            << signedZip(ZipBuilder()
                             .file("a.txt", "A")
                             .file("newdir/lies", noise(300000))
                             .file("c.txt", "C"),
                         {}, "newdir/lies", 1000)
            << "old" << QStringList{"Ferrovane=old host", "!a.txt", "!newdir", "!c.txt"}
            << "实际大小超过声明的大小";
        QTest::newRow("over the free space")
            << signedZip(ZipBuilder().file("a.txt", "A").file("b", noise(20000)))
            << "free=104867600" << QStringList{"!a.txt", "!b"} << "磁盘空间不足";
        QTest::newRow("within the free space")
            << signedZip(ZipBuilder().file("a.txt", "A").file("b", noise(20000)))
            << "free=104878000" << QStringList{"a.txt=A"} << QString();
        QTest::newRow("not a zip")
            << QByteArray("<html>error</html>") << "" << QStringList{} << "不是 zip 文件";
        QTest::newRow("unsigned") << ZipBuilder().file("a.txt", "A").build() << ""
                                  << QStringList{"!a.txt"} << "没有发布者签名";
        QTest::newRow("other publisher")
            << signedZip(ZipBuilder().file("a.txt", "A"), m_otherSecret) << ""
            << QStringList{"!a.txt"} << "签名校验失败";
        QTest::newRow("no key") << signedZip(ZipBuilder().file("a.txt", "A")) << "noKey"
                                << QStringList{"!a.txt"} << "缺少发布者公钥文件 publisher.pub";
        QTest::newRow("no package") << QByteArray() << "" << QStringList{} << QString();
    }

    void install()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, fixture);
        QFETCH(QStringList, expected);
        QFETCH(QString, expectedError);

        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("app/"));
        QVERIFY(ProgramFolder::create(
            folder, fixture.contains(QLatin1String("noKey")) ? QByteArray() : m_public));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("outside"))));
        if (fixture.contains(QLatin1String("old")))
            QVERIFY(TestFiles::write(folder + "Ferrovane", "old host"));
        if (fixture.contains(QLatin1String("blockedDir")))
            QVERIFY(QDir().mkpath(folder + "blocked"));
        if (fixture.contains(QLatin1String("outsideLink")))
            QVERIFY(QFile::link(root.filePath(QStringLiteral("outside")), folder + "data"));
        if (fixture.contains(QLatin1String("relOutsideLink")))
            QCOMPARE(::symlink("../outside", QFile::encodeName(folder + "data").constData()), 0);
        if (fixture.contains(QLatin1String("insideLink"))) {
            QVERIFY(QDir().mkpath(folder + "real"));
            QCOMPARE(::symlink("real", QFile::encodeName(folder + "data").constData()), 0);
        }
        TPackageInstaller installer(folder);
        for (const QString& item : fixture.split(QLatin1Char(','))) {
            if (item.startsWith(QLatin1String("free=")))
                installer.setFreeSpace(item.mid(5).toLongLong());
        }
        if (!package.isEmpty())
            QVERIFY(TestFiles::write(installer.packagePath(), package));
        const QStringList before = FolderListing::of(root.path());

        QString error = QStringLiteral("untouched");
        const bool ok = installer.Install(&error);
        if (expectedError.isEmpty()) {
            QVERIFY2(ok, qPrintable(error));
            QCOMPARE(error, QStringLiteral("untouched"));
        } else {
            QVERIFY(!ok);
            QVERIFY2(error.contains(expectedError), qPrintable(error));
        }
        QCOMPARE(QFile::exists(installer.packagePath()), !expectedError.isEmpty());
        QCOMPARE(TestFiles::read(installer.packagePath()),
                 expectedError.isEmpty() ? QByteArray() : package);
        for (const QString& item : expected) {
            if (item.startsWith(QLatin1Char('!'))) {
                const QFileInfo info(folder + item.mid(1));
                QVERIFY2(!info.exists() && !info.isSymLink(), qPrintable(item));
            } else if (item.endsWith(QLatin1Char('/'))) {
                QVERIFY2(QFileInfo(folder + item).isDir(), qPrintable(item));
            } else if (item.contains(QLatin1String("->"))) {
                const QStringList link = item.split(QStringLiteral("->"));
                QVERIFY2(QFileInfo(folder + link[0]).isSymLink(), qPrintable(item));
                QCOMPARE(QFile::symLinkTarget(folder + link[0]),
                         QFileInfo(folder + link[0]).absolutePath() + '/' + link[1]);
            } else {
                const qsizetype eq = item.indexOf(QLatin1Char('='));
                QCOMPARE(TestFiles::read(folder + item.left(eq)), item.mid(eq + 1).toUtf8());
            }
        }
        // Nothing of a refused package is left anywhere.
        if (!expectedError.isEmpty())
            QCOMPARE(FolderListing::of(root.path()), before);
        // Nothing reaches outside or leaves temporary files behind.
        QVERIFY(QDir(root.filePath(QStringLiteral("outside"))).isEmpty());
        QVERIFY(!QFile::exists(root.filePath(QStringLiteral("escape.txt"))));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/novalit-abs.txt")));
        const QStringList leftovers = QDir(folder).entryList(
            {QStringLiteral(".novalit-*")}, QDir::Files | QDir::Hidden | QDir::System);
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(' ')));
    }

    // The signed version must be newer than the installed one: an older signed package
    // cannot be replayed as an update.
    void signedVersion_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("signedAs");
        QTest::addColumn<bool>("applied");
        QTest::newRow("newer") << "1.0.0.1"
                               << "1.0.0.2" << true;
        QTest::newRow("newer by a wider part") << "1.0.0.9"
                                               << "1.0.0.10" << true;
        QTest::newRow("same version") << "1.0.0.2"
                                      << "1.0.0.2" << false;
        QTest::newRow("older") << "1.2.0.0"
                               << "1.1.9.9" << false;
        QTest::newRow("shorter and older") << "2.0.0.1"
                                           << "2" << false;
    }

    void signedVersion()
    {
        QFETCH(QString, installed);
        QFETCH(QString, signedAs);
        QFETCH(bool, applied);
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        QVERIFY(ProgramFolder::create(folder, m_public));
        QVERIFY(TestFiles::write(folder + "Ferrovane", "old host"));
        QByteArray package;
        QString error;
        QVERIFY(TPackageSignature::Sign(ZipBuilder().file("Ferrovane", "new host").build(),
                                        m_secret, signedAs, &package, &error));
        TPackageInstaller installer(folder);
        installer.setInstalledVersion(installed);
        QVERIFY(TestFiles::write(installer.packagePath(), package));
        QCOMPARE(installer.Install(&error), applied);
        QCOMPARE(TestFiles::read(folder + "Ferrovane"),
                 applied ? QByteArray("new host") : QByteArray("old host"));
        if (!applied) {
            QVERIFY2(error.contains(QStringLiteral("不比已安装的版本") + installed + "新"),
                     qPrintable(error));
            QVERIFY(QFile::exists(installer.packagePath()));
        }
    }

    // A rename failing in the middle of putting the entries in place: the entries already
    // placed are taken out, the files they replaced come back, new ones go, and the
    // installer says the update failed.
    void commitFailingMidwayRestores_data()
    {
        QTest::addColumn<int>("failingRename"); // 1-based count of rename calls
        // Renames: old Ferrovane aside, new in place, old Novalit aside, new in place, ...
        QTest::newRow("putting the second file in place") << 4;
        QTest::newRow("moving the third file aside") << 5;
        QTest::newRow("putting the new file in place") << 7;
    }

    void commitFailingMidwayRestores()
    {
        QFETCH(int, failingRename);
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        QVERIFY(ProgramFolder::create(folder, m_public));
        QVERIFY(TestFiles::write(folder + "Ferrovane", "old host"));
        QVERIFY(TestFiles::write(folder + "Novalit", "old updater"));
        QVERIFY(TestFiles::write(folder + "index.html", "old page"));
        TPackageInstaller installer(folder);
        const QByteArray package = signedZip(ZipBuilder()
                                                 .file("Ferrovane", "new host")
                                                 .file("Novalit", "new updater")
                                                 .file("index.html", "new page")
                                                 .file("fresh.txt", "new file"));
        QVERIFY(TestFiles::write(installer.packagePath(), package));
        const QStringList before = FolderListing::of(dir.path());
        int calls = 0;
        installer.setRename([&](const char* from, const char* to) {
            if (++calls == failingRename) {
                errno = EIO;
                return -1;
            }
            return ::rename(from, to);
        });
        QString error;
        QVERIFY(!installer.Install(&error));
        QVERIFY2(error.contains(QStringLiteral("已恢复原有文件")), qPrintable(error));
        QCOMPARE(TestFiles::read(folder + "Ferrovane"), QByteArray("old host"));
        QCOMPARE(TestFiles::read(folder + "Novalit"), QByteArray("old updater"));
        QCOMPARE(TestFiles::read(folder + "index.html"), QByteArray("old page"));
        QVERIFY(!QFile::exists(folder + "fresh.txt"));
        QCOMPARE(FolderListing::of(dir.path()), before);
        QVERIFY(QFile::exists(installer.packagePath()));

        // The next run, without the failure, applies it whole.
        installer.setRename([](const char* from, const char* to) { return ::rename(from, to); });
        QVERIFY2(installer.Install(&error), qPrintable(error));
        QCOMPARE(TestFiles::read(folder + "Novalit"), QByteArray("new updater"));
        QCOMPARE(TestFiles::read(folder + "fresh.txt"), QByteArray("new file"));
    }

    // Program files must stay executable; set-id bits and write access for others never
    // come from a package, and a file without stored bits keeps the mode it had.
    void fileModes()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        QVERIFY(ProgramFolder::create(folder, m_public));
        QVERIFY(TestFiles::write(folder + "kept.sh", "old"));
        QVERIFY(QFile::setPermissions(folder + "kept.sh", QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner));
        TPackageInstaller installer(folder);
        QVERIFY(TestFiles::write(installer.packagePath(),
                                 signedZip(ZipBuilder()
                                               .file("Ferrovane", "bin", ZipBuilder::Deflate, 04777)
                                               .file("plain.txt", "t", ZipBuilder::Deflate, 0644)
                                               .file("kept.sh", "new")
                                               .file("fresh.txt", "f"))));
        QString error;
        QVERIFY2(installer.Install(&error), qPrintable(error));
        const auto mode = [&](const char* name) {
            struct stat st;
            return ::stat(QFile::encodeName(folder + name).constData(), &st) == 0
                       ? int(st.st_mode & 07777)
                       : -1;
        };
        QCOMPARE(mode("Ferrovane"), 0755);
        QCOMPARE(mode("plain.txt"), 0644);
        QCOMPARE(mode("kept.sh"), 0700);
        QCOMPARE(mode("fresh.txt"), 0644);
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
