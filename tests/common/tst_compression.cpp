#include "common/TUApp.h"
#include "common/ZlibStream.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

namespace {

// Half random, half repetitive text, so every level has something to do.
QByteArray tenMegabytes()
{
    QByteArray data;
    data.reserve(10 * 1024 * 1024);
    QRandomGenerator random(1234);
    while (data.size() < 5 * 1024 * 1024)
        data.append(static_cast<char>(random.bounded(256)));
    const QByteArray line = QByteArrayLiteral("标签 label 0123456789\r\n");
    while (data.size() < 10 * 1024 * 1024)
        data.append(line);
    data.truncate(10 * 1024 * 1024);
    return data;
}

QByteArray compressed(const QByteArray& input, int level)
{
    QBuffer in;
    in.setData(input);
    QBuffer out;
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::ReadWrite);
    if (!UApp.CompressStream(in, out, level))
        return QByteArray();
    return out.data();
}

QByteArray gzipped(const QByteArray& input)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(input.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = uInt(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

class TestCompression : public QObject
{
    Q_OBJECT

private:
    QByteArray m_large = tenMegabytes();

private slots:
    void roundTrips_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("level");
        const QList<QPair<const char*, int>> levels{{"clNone", clNone},
                                                    {"clFastest", clFastest},
                                                    {"clDefault", clDefault},
                                                    {"clMax", clMax}};
        for (const auto& [name, level] : levels) {
            QTest::addRow("empty %s", name) << QByteArray() << level;
            QTest::addRow("small %s", name) << QByteArray("hello, 标签\0\x01", 16) << level;
            QTest::addRow("10 MB %s", name) << m_large << level;
        }
    }

    void roundTrips()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, level);
        QBuffer in;
        in.setData(input);
        QVERIFY(in.open(QIODevice::ReadOnly));
        in.seek(in.size()); // read from the start all the same
        QBuffer packed;
        QVERIFY(packed.open(QIODevice::ReadWrite));
        QString error;
        QVERIFY2(UApp.CompressStream(in, packed, level, &error), qPrintable(error));
        QCOMPARE(packed.pos(), 0);
        QVERIFY(packed.size() > 0);
        packed.seek(packed.size());

        QBuffer unpacked;
        QVERIFY(unpacked.open(QIODevice::ReadWrite));
        QVERIFY2(UApp.DeCompressStream(packed, unpacked, &error), qPrintable(error));
        QCOMPARE(unpacked.pos(), 0);
        QVERIFY(unpacked.data() == input);

        // The byte forms round-trip as well.
        QByteArray viaBytes;
        QVERIFY(ZlibStream::compress(input, viaBytes, level));
        QByteArray back;
        QVERIFY(ZlibStream::decompress(viaBytes, back));
        QVERIFY(back == input);
    }

    void levelsMapToZlib()
    {
        // The second byte of the zlib header names the level class: 0x01 for 0 and 1,
        // 0x9C for the default, 0xDA for 9.
        const QByteArray input(1000, 'a');
        QCOMPARE(compressed(input, clNone).left(2), QByteArray("\x78\x01"));
        QCOMPARE(compressed(input, clFastest).left(2), QByteArray("\x78\x01"));
        QCOMPARE(compressed(input, clDefault).left(2), QByteArray("\x78\x9C"));
        QCOMPARE(compressed(input, clMax).left(2), QByteArray("\x78\xDA"));
        // clNone stores, clFastest compresses.
        QVERIFY(compressed(input, clNone).size() > input.size());
        QVERIFY(compressed(input, clFastest).size() < 100);
        // Unknown levels count as clFastest.
        QCOMPARE(compressed(m_large.left(100000), 7), compressed(m_large.left(100000), clFastest));
        QCOMPARE(compressed(m_large.left(100000), -1), compressed(m_large.left(100000), clFastest));
    }

    void corruptStreams_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = compressed(m_large.left(300000), clDefault);
        QByteArray flipped = good;
        flipped[flipped.size() / 2] = static_cast<char>(flipped.at(flipped.size() / 2) ^ 0x55);
        QByteArray badChecksum = compressed(QByteArray(5000, 'z'), clMax);
        badChecksum[badChecksum.size() - 1] = static_cast<char>(badChecksum.back() ^ 1);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not zlib") << QByteArray("this is plain text, not a zlib stream");
        QTest::newRow("header only") << good.left(2);
        QTest::newRow("cut in the middle") << good.left(good.size() / 2);
        QTest::newRow("cut before checksum") << good.left(good.size() - 2);
        QTest::newRow("flipped byte") << flipped;
        QTest::newRow("bad checksum") << badChecksum;
        QTest::newRow("random") << m_large.left(4096);
    }

    void corruptStreams()
    {
        QFETCH(QByteArray, data);
        QBuffer in;
        in.setData(data);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QBuffer out;
        QVERIFY(out.open(QIODevice::ReadWrite));
        QString error;
        QVERIFY(!UApp.DeCompressStream(in, out, &error));
        QVERIFY(!error.isEmpty());

        QByteArray bytes = data;
        QVERIFY(!UApp.DeCompressStr(bytes));
        QCOMPARE(bytes, data);
        QByteArray unchanged("keep");
        if (!data.isEmpty()) {
            QVERIFY(!UApp.VDeCode(data, unchanged, &error));
            QCOMPARE(unchanged, QByteArray("keep"));
        }
    }

    // One gunzip for gzip and zlib data alike, with a cap on what it inflates to: a small
    // bomb is refused instead of filling memory.
    void gunzip_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("ok");
        const QByteArray text = m_large.left(300000);
        const QByteArray zeros(8 * 1024 * 1024, '\0');
        QTest::newRow("gzip") << gzipped(text) << qint64(0) << text << true;
        QTest::newRow("zlib") << compressed(text, clDefault) << qint64(0) << text << true;
        QTest::newRow("exactly at the cap") << gzipped(text) << qint64(text.size()) << text << true;
        QTest::newRow("one byte over the cap")
            << gzipped(text) << qint64(text.size() - 1) << QByteArray() << false;
        QTest::newRow("gzip bomb")
            << gzipped(zeros) << qint64(1024 * 1024) << QByteArray() << false;
        QTest::newRow("zlib bomb")
            << compressed(zeros, clMax) << qint64(1024 * 1024) << QByteArray() << false;
        QTest::newRow("cut short")
            << gzipped(text).left(1000) << qint64(0) << QByteArray() << false;
        QTest::newRow("not compressed") << text.left(100) << qint64(0) << QByteArray() << false;
    }

    void gunzip()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, cap);
        QFETCH(QByteArray, expected);
        QFETCH(bool, ok);
        QByteArray out("untouched");
        QString error;
        QCOMPARE(ZlibStream::gunzip(data, &out, cap, &error), ok);
        if (ok) {
            QVERIFY(out == expected);
        } else {
            QCOMPARE(out, QByteArray("untouched"));
            QVERIFY(!error.isEmpty());
        }
    }

    void unusableDevices()
    {
        QBuffer closed;
        QBuffer out;
        QVERIFY(out.open(QIODevice::ReadWrite));
        QString error;
        QVERIFY(!UApp.CompressStream(closed, out, clDefault, &error));
        QVERIFY(!error.isEmpty());
        QBuffer in;
        in.setData("abc");
        QVERIFY(in.open(QIODevice::ReadOnly));
        QBuffer readOnlyOut;
        QVERIFY(readOnlyOut.open(QIODevice::ReadOnly));
        QVERIFY(!UApp.CompressStream(in, readOnlyOut, clDefault, &error));
    }

    void strings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("label printing");
        QTest::newRow("chinese") << QStringLiteral("中文标签打印，含全角符号：（）");
        QTest::newRow("zero and surrogates")
            << (QStringLiteral("a") + QChar(0) + QStringLiteral("\U0001F600") + QChar(0xD800));
        QTest::newRow("long") << QString::fromLatin1(m_large.right(200000));
    }

    void strings()
    {
        QFETCH(QString, text);
        QString wide = text;
        QVERIFY(UApp.CompressStr(wide));
        QVERIFY(wide != text || text.isEmpty());
        for (const QChar c : std::as_const(wide))
            QVERIFY(c.unicode() < 0x80); // plain text, safe in any field
        QVERIFY(UApp.DeCompressStr(wide));
        QCOMPARE(wide, text);

        QByteArray narrow = text.toUtf8();
        const QByteArray original = narrow;
        QVERIFY(UApp.CompressStr(narrow));
        QVERIFY(UApp.DeCompressStr(narrow));
        QCOMPARE(narrow, original);
    }

    void stringFailuresKeepText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not base64") << QStringLiteral("!!not base64!!");
        QTest::newRow("base64 of no zlib") << QStringLiteral("aGVsbG8=");
        QTest::newRow("chinese") << QStringLiteral("中文");
        QString odd = QStringLiteral("x");
        QVERIFY(UApp.CompressStr(odd));
        // A stream of an odd number of bytes cannot be UTF-16.
        QByteArray oneByte("a");
        QVERIFY(UApp.CompressStr(oneByte));
        QTest::newRow("odd byte count") << QString::fromLatin1(oneByte.toBase64());
    }

    void stringFailuresKeepText()
    {
        QFETCH(QString, text);
        QString s = text;
        QVERIFY(!UApp.DeCompressStr(s));
        QCOMPARE(s, text);
    }

    void variants()
    {
        QCOMPARE(UApp.VEnCode(QByteArray()), QByteArray());
        QByteArray out("x");
        QVERIFY(UApp.VDeCode(QByteArray(), out));
        QCOMPARE(out, QByteArray());
        const QByteArray data = m_large.left(70000);
        const QByteArray packed = UApp.VEnCode(data);
        QCOMPARE(packed, compressed(data, clFastest));
        QVERIFY(UApp.VDeCode(packed, out));
        QVERIFY(out == data);
    }
};

QTEST_GUILESS_MAIN(TestCompression)
#include "tst_compression.moc"
