// The publisher's tool, run as the publisher would.
#include "tests/support/TestFiles.h"
#include "tests/support/ZipBuilder.h"
#include "updater/TPackageInstaller.h"
#include "updater/TPackageSignature.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString output; // stdout and stderr
};

Run pkgsign(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(PKGSIGN_PATH), arguments);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace

class TestPkgSign : public QObject
{
    Q_OBJECT

private slots:
    void publisherSteps()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath("publisher.key");
        const QString pub = dir.filePath("publisher.pub");
        QCOMPARE(pkgsign({"keygen", key, pub}).exitCode, 0);
        QCOMPARE(QFile::permissions(key) & 0x0FFF,
                 QFileDevice::ReadUser | QFileDevice::WriteUser); // nobody else reads it
        const QByteArray keyText = TestFiles::read(key);

        // A second keygen never overwrites the key a publisher depends on.
        const Run again = pkgsign({"keygen", key, dir.filePath("other.pub")});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.output.contains("exists already"), qPrintable(again.output));
        QCOMPARE(TestFiles::read(key), keyText);
        QVERIFY(!QFile::exists(dir.filePath("other.pub")));

        const QString zip = dir.filePath("printupdate.zip");
        QVERIFY(TestFiles::write(
            zip, ZipBuilder().file("Ferrovane", "host").file("sub/a.txt", "a").build()));
        QCOMPARE(pkgsign({"sign", key, "1.0.0.2", zip}).exitCode, 0);
        const Run verified = pkgsign({"verify", pub, zip});
        QCOMPARE(verified.exitCode, 0);
        QVERIFY(verified.output.contains("good signature"));
        QVERIFY2(verified.output.contains("version 1.0.0.2"), qPrintable(verified.output));

        // The program's folder with the published key applies the package.
        const QString app = dir.filePath("app/");
        QVERIFY(QFile::copy(pub, app + "publisher.pub") ||
                (QDir().mkpath(app) && QFile::copy(pub, app + "publisher.pub")));
        QVERIFY(TestFiles::write(app + "update/printupdate.zip", TestFiles::read(zip)));
        QString error;
        QVERIFY2(TPackageInstaller(app).Install(&error), qPrintable(error));
        QCOMPARE(TestFiles::read(app + "sub/a.txt"), QByteArray("a"));

        // Another publisher's key does not verify it.
        QCOMPARE(pkgsign({"keygen", dir.filePath("b.key"), dir.filePath("b.pub")}).exitCode, 0);
        const Run foreign = pkgsign({"verify", dir.filePath("b.pub"), zip});
        QCOMPARE(foreign.exitCode, 1);
        QVERIFY2(foreign.output.contains("签名校验失败"), qPrintable(foreign.output));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments"); // <key>, <zip>, <out> are filled in
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("climbing entry")
            << QStringList{"sign", "<key>", "1.0.0.2", "<zip>", "<out>"}
            << ZipBuilder().file("../x", "x").build() << 1 << "指向程序目录之外";
        QTest::newRow("bzip2 entry")
            << QStringList{"sign", "<key>", "1.0.0.2", "<zip>", "<out>"}
            << ZipBuilder().file("x", "x", ZipBuilder::Bzip2).build() << 1 << "压缩方式不受支持";
        QTest::newRow("not a zip") << QStringList{"sign", "<key>", "1.0.0.2", "<zip>", "<out>"}
                                   << QByteArray("text") << 1 << "无法打开更新包";
        QTest::newRow("missing key")
            << QStringList{"sign", "<none>", "1.0.0.2", "<zip>", "<out>"}
            << ZipBuilder().file("x", "x").build() << 1 << "缺少发布者私钥";
        QTest::newRow("unsigned") << QStringList{"verify", "<pub>", "<zip>"}
                                  << ZipBuilder().file("x", "x").build() << 1 << "没有发布者签名";
        QTest::newRow("no version") << QStringList{"sign", "<key>", "<zip>"}
                                    << ZipBuilder().file("x", "x").build() << 2 << "usage:";
        QTest::newRow("not a version")
            << QStringList{"sign", "<key>", "1.0-beta", "<zip>", "<out>"}
            << ZipBuilder().file("x", "x").build() << 1 << "版本号“1.0-beta”无效";
        QTest::newRow("usage") << QStringList{"sign"} << QByteArray() << 2 << "usage:";

        // What the updater refuses is neither signed nor verified.
        const QByteArray chain = ZipBuilder().link("x", ".").link("x/e", "../etc").build();
        const QByteArray absolute = ZipBuilder().file("a", "A").link("etc", "/etc").build();
        const QByteArray bomb = ZipBuilder::declaringSize(
            ZipBuilder().file("big", QByteArray(4 << 20, '\0')).build(), "big", 0x80000001u);
        const QByteArray ratio = ZipBuilder().file("zeros", QByteArray(1 << 20, '\0')).build();
        const struct
        {
            const char* name;
            QByteArray zip;
            const char* message;
        } packages[] = {{"link chain", chain, "指向程序目录之外的符号链接"},
                        {"absolute link", absolute, "符号链接"},
                        {"bomb", bomb, "超过 2 GiB"},
                        {"ratio", ratio, "压缩比超过 200:1"}};
        for (const auto& p : packages) {
            QTest::addRow("sign %s", p.name)
                << QStringList{"sign", "<key>", "1.0.0.2", "<zip>", "<out>"} << p.zip << 1
                << p.message;
            QTest::addRow("verify %s", p.name)
                << QStringList{"verify", "<pub>", "<signed>"} << p.zip << 1 << p.message;
        }
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, zip);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QCOMPARE(pkgsign({"keygen", dir.filePath("k"), dir.filePath("p")}).exitCode, 0);
        QVERIFY(TestFiles::write(dir.filePath("in.zip"), zip));
        for (QString& a : arguments) {
            a.replace("<key>", dir.filePath("k")).replace("<pub>", dir.filePath("p"));
            a.replace("<zip>", dir.filePath("in.zip")).replace("<out>", dir.filePath("out.zip"));
            a.replace("<none>", dir.filePath("none"));
            if (a == "<signed>") {
                // Signed here, as a careless publisher's own tool might.
                QByteArray secret;
                QByteArray signedZip;
                QVERIFY(TPackageSignature::ReadSecretKeyFile(dir.filePath("k"), &secret, nullptr));
                QVERIFY(TPackageSignature::Sign(zip, secret, "1.0.0.2", &signedZip, nullptr));
                a = dir.filePath("signed.zip");
                QVERIFY(TestFiles::write(a, signedZip));
            }
        }
        const Run run = pkgsign(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.output.contains(message), qPrintable(run.output));
        QVERIFY(!QFile::exists(dir.filePath("out.zip")));
        QCOMPARE(TestFiles::read(dir.filePath("in.zip")), zip);
    }
};

QTEST_GUILESS_MAIN(TestPkgSign)
#include "tst_pkgsign.moc"
