#include "common/DesBlockCipher.h"
#include "common/NarrowCodePage.h"
#include "common/TUDesCrypt.h"
#include "common/TUMD5Crypt.h"
#include "common/TUString.h"
#include "common/TUSystem.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

DesBlockCipher::Block block(const char* hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    DesBlockCipher::Block b{};
    std::copy_n(bytes.constData(), b.size(), b.begin());
    return b;
}

QByteArray hex(const DesBlockCipher::Block& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), 8).toHex().toUpper();
}

// A key text whose key bytes are exactly those given: character n lands in byte n mod 8.
QString keyTextFor(const char* keyHex)
{
    const QByteArray key = QByteArray::fromHex(keyHex);
    QString text;
    for (int i = 1; i <= 8; ++i)
        text.append(QChar(static_cast<uchar>(key.at(i % 8))));
    return text;
}

} // namespace

class TestCiphers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    void writeKeySetting(const QByteArray& iniBytes)
    {
        QFile ini(m_dir.filePath(QStringLiteral("Ferrovane.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(iniBytes);
    }

private slots:
    void initTestCase() { TUSystem::OverrideAppPathForTesting(m_dir.path()); }
    void cleanupTestCase() { TUSystem::OverrideAppPathForTesting(QString()); }

    // FIPS 81 appendix B, NIST SP 800-17 (variable plaintext / variable key) and the
    // classic worked example.
    void desKnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("FIPS 81 Now is t")
            << QByteArray("0123456789ABCDEF") << QByteArray("4E6F772069732074")
            << QByteArray("3FA40E8A984D4815");
        QTest::newRow("SP 800-17 VPT 1")
            << QByteArray("0101010101010101") << QByteArray("8000000000000000")
            << QByteArray("95F8A5E5DD31D900");
        QTest::newRow("SP 800-17 VPT 2")
            << QByteArray("0101010101010101") << QByteArray("4000000000000000")
            << QByteArray("DD7F121CA5015619");
        QTest::newRow("SP 800-17 VK 1")
            << QByteArray("8001010101010101") << QByteArray("0000000000000000")
            << QByteArray("95A8D72813DAA94D");
        QTest::newRow("worked example")
            << QByteArray("133457799BBCDFF1") << QByteArray("0123456789ABCDEF")
            << QByteArray("85E813540F0AB405");
        QTest::newRow("all ones") << QByteArray("FFFFFFFFFFFFFFFF")
                                  << QByteArray("FFFFFFFFFFFFFFFF")
                                  << QByteArray("7359B2163E4EDC58");
        QTest::newRow("zero key, weak")
            << QByteArray("0000000000000000") << QByteArray("0000000000000000")
            << QByteArray("8CA64DE9C1B123A7");
        // Parity bits do not take part: clearing them gives the same cipher.
        QTest::newRow("parity ignored")
            << QByteArray("0022446688AACCEE") << QByteArray("4E6F772069732074")
            << QByteArray("3FA40E8A984D4815");
    }

    void desKnownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        const DesBlockCipher des(block(key.constData()));
        QCOMPARE(hex(des.encrypt(block(plain.constData()))), cipher);
        QCOMPARE(hex(des.decrypt(block(cipher.constData()))), plain);
    }

    void keyFromText_data()
    {
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("empty") << "" << QByteArray("0000000000000000");
        QTest::newRow("eighth char in byte 0") << "ABCDEFGH" << QByteArray("4841424344454647");
        // The ninth character is added to the byte the first one filled: 'A' + 'I' = 0x8A.
        QTest::newRow("nine") << "ABCDEFGHI" << QByteArray("488A424344454647");
        QTest::newRow("order matters 1") << "ab" << QByteArray("0061620000000000");
        QTest::newRow("order matters 2") << "ba" << QByteArray("0062610000000000");
        QTest::newRow("sums wrap") << QString(9, QChar(0xFF)) << QByteArray("FFFEFFFFFFFFFFFF");
        QTest::newRow("chinese low byte") << "中" << QByteArray("002D000000000000");
    }

    void keyFromText()
    {
        QFETCH(QString, keyText);
        QFETCH(QByteArray, key);
        QCOMPARE(hex(TUDesCrypt::KeyFromText(keyText)), key);
    }

    void desTextFraming()
    {
        // FIPS 81's ECB example, through the text framing with a key text of those bytes.
        const QString key = keyTextFor("0123456789ABCDEF");
        TUDesCrypt des;
        const QString cipher = des.EnCrypt(QStringLiteral("Now is the time for all "), key);
        QCOMPARE(cipher, QStringLiteral("3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53"));
        QCOMPARE(des.DeCrypt(cipher, key), QStringLiteral("Now is the time for all "));
        QCOMPARE(des.DeCrypt(cipher.toLower(), key), QStringLiteral("Now is the time for all "));

        // An empty text is one zero block; a short last block is filled with zeros.
        const DesBlockCipher raw(TUDesCrypt::KeyFromText(key));
        QCOMPARE(des.EnCrypt(QString(), key).toLatin1(), hex(raw.encrypt({})));
        QCOMPARE(des.EnCrypt(QStringLiteral("Now"), key).toLatin1(),
                 hex(raw.encrypt(block("4E6F770000000000"))));
    }

    void desLengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        QTest::newRow("empty") << "" << 16;
        QTest::newRow("1 byte") << "a" << 16;
        QTest::newRow("8 bytes") << "12345678" << 16;
        QTest::newRow("9 bytes") << "123456789" << 32;
        QTest::newRow("4 chinese = 8 bytes") << "中文测试" << 16;
        QTest::newRow("5 chinese = 10 bytes") << "中文测试啊" << 32;
    }

    void desLengths()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        TUDesCrypt des;
        const QString cipher = des.EnCrypt(text, QStringLiteral("key"));
        QCOMPARE(cipher.size(), digits);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(cipher).hasMatch());
        QCOMPARE(des.DeCrypt(cipher, QStringLiteral("key")), text);
    }

    void desDecryptFailuresAndEdges()
    {
        TUDesCrypt des;
        const QString key = QStringLiteral("12345678");
        QCOMPARE(des.DeCrypt(QStringLiteral("GG"), key), QString());
        QCOMPARE(des.DeCrypt(QStringLiteral("0123 567"), key), QString());
        QCOMPARE(des.DeCrypt(QStringLiteral("0x12"), key), QString());
        QCOMPARE(des.DeCrypt(QStringLiteral("１２"), key), QString()); // full-width digits
        QCOMPARE(des.DeCrypt(QString(), key), QString());
        // An odd last character is a byte of its own: "A" reads as 0x0A, like "0A".
        const QString cipher = des.EnCrypt(QStringLiteral("abc"), key);
        QCOMPARE(des.DeCrypt(cipher + QStringLiteral("A"), key),
                 des.DeCrypt(cipher + QStringLiteral("0A"), key));
        QVERIFY(des.DeCrypt(cipher + QStringLiteral("A"), key).startsWith(QStringLiteral("abc")));
        // The plain text ends at its first zero byte.
        const QString withZero = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
        QCOMPARE(des.DeCrypt(des.EnCrypt(withZero, key), key), QStringLiteral("ab"));
        // Another key gives another cipher.
        QVERIFY(des.EnCrypt(QStringLiteral("abc"), QStringLiteral("ab")) !=
                des.EnCrypt(QStringLiteral("abc"), QStringLiteral("ba")));
    }

    void textCipherRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("iniLine");
        QTest::addColumn<QString>("keyText");
        QTest::newRow("8 characters") << QByteArray("TextKey=Fv8Key#1") << "Fv8Key#1";
        QTest::newRow("9 characters") << QByteArray("TextKey=Fv9Key#12") << "Fv9Key#12";
        QTest::newRow("0 characters") << QByteArray("TextKey=") << "";
        QTest::newRow("chinese key (GBK file)")
            << NarrowCodePage::encode(QStringLiteral("textkey=密钥abcdef")) << "密钥abcdef";
    }

    void textCipherRoundTrips()
    {
        QFETCH(QByteArray, iniLine);
        QFETCH(QString, keyText);
        writeKeySetting("[Setting]\r\nPrinter=x\r\n[cipher]\r\n" + iniLine + "\r\n");
        const QStringList texts{QStringLiteral("中文测试：打印标签"), QStringLiteral("ABC"),
                                QString(), QStringLiteral("混合Mixed文本 123")};
        for (const QString& text : texts) {
            QString error;
            const QString cipher = UString.EnCrypt(text, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // The configured text is the key text itself, so older cipher texts stay readable.
            QCOMPARE(cipher, TUDesCrypt().EnCrypt(text, keyText));
            QCOMPARE(UString.DeCrypt(cipher, &error), text);
            QVERIFY(error.isEmpty());
        }
    }

    void textCipherWithoutKey()
    {
        writeKeySetting("[Setting]\r\nPrinter=x\r\n");
        QString error;
        QCOMPARE(UString.EnCrypt(QStringLiteral("abc"), &error), QString());
        QVERIFY(error.contains(QStringLiteral("TextKey")));
        error.clear();
        QCOMPARE(UString.DeCrypt(QStringLiteral("0011223344556677"), &error), QString());
        QVERIFY(!error.isEmpty());
        QFile::remove(m_dir.filePath(QStringLiteral("Ferrovane.ini")));
        QCOMPARE(UString.EnCrypt(QStringLiteral("abc")), QString());
    }

    // RFC 1321 appendix A.5.
    void md5Suite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << ""
                               << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("a") << "a"
                           << "0cc175b9c0f1b6a831c399e269772661";
        QTest::newRow("abc") << "abc"
                             << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("message digest") << "message digest"
                                        << "f96b697d7cb7938d525a2f31aaf161d0";
        QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz"
                                  << "c3fcd3d76192e4007dfb496cca67e13b";
        QTest::newRow("alphanumeric")
            << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
            << "d174ab98d277d9f5a5611c2c9f419d9f";
        QTest::newRow("eighty digits")
            << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
            << "57edf4a22be3c955ac49da2e2107b67a";
    }

    void md5Suite()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(UMD5Crypt.MD5Print(UMD5Crypt.MD5String(text)), digest);
        QCOMPARE(UMD5Crypt.UGetMd5Str(text), digest.toUpper());
    }

    void md5Pieces()
    {
        // Every split point around the 56- and 64-byte padding limits, fed in two updates.
        QByteArray data;
        for (int i = 0; i < 200; ++i)
            data.append(static_cast<char>(i * 7 + 3));
        for (int length : {55, 56, 57, 63, 64, 65, 119, 120, 128, 200}) {
            const QByteArray part = data.left(length);
            const QByteArray expected = QCryptographicHash::hash(part, QCryptographicHash::Md5);
            for (int split = 0; split <= length; split += 13) {
                MD5Context context;
                UMD5Crypt.MD5Init(context);
                UMD5Crypt.MD5Update(context, part.constData(), split);
                UMD5Crypt.MD5Update(context, part.constData() + split, length - split);
                MD5Digest digest{};
                UMD5Crypt.MD5Final(context, digest);
                QCOMPARE(QByteArray(reinterpret_cast<const char*>(digest.data()), 16), expected);
                // Final leaves nothing of the digest behind.
                QCOMPARE(context.state, (std::array<std::uint32_t, 4>{}));
                QCOMPARE(context.count, (std::array<std::uint32_t, 2>{}));
            }
        }
    }

    void md5TextIsGbk()
    {
        const QString text = QStringLiteral("中文ABC");
        const QByteArray expected =
            QCryptographicHash::hash(NarrowCodePage::encode(text), QCryptographicHash::Md5);
        const MD5Digest digest = UMD5Crypt.MD5String(text);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(digest.data()), 16), expected);
    }

    void md5FileAndMatch()
    {
        QByteArray content(100000, 'x');
        content.append("中文");
        QFile file(m_dir.filePath(QStringLiteral("data.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const MD5Digest fromFile = UMD5Crypt.MD5File(file.fileName());
        QCOMPARE(UMD5Crypt.MD5Print(fromFile),
                 QString::fromLatin1(
                     QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));

        const MD5Digest nothing = UMD5Crypt.MD5String(QString());
        QFile empty(m_dir.filePath(QStringLiteral("empty.bin")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(UMD5Crypt.MD5Match(UMD5Crypt.MD5File(empty.fileName()), nothing));
        QVERIFY(
            UMD5Crypt.MD5Match(UMD5Crypt.MD5File(m_dir.filePath(QStringLiteral("none"))), nothing));
        QVERIFY(UMD5Crypt.MD5Match(UMD5Crypt.MD5File(m_dir.path()), nothing)); // a folder
        QVERIFY(!UMD5Crypt.MD5Match(fromFile, nothing));
        MD5Digest oneBitOff = fromFile;
        oneBitOff[15] ^= 1;
        QVERIFY(!UMD5Crypt.MD5Match(fromFile, oneBitOff));
    }
};

QTEST_GUILESS_MAIN(TestCiphers)
#include "tst_ciphers.moc"
