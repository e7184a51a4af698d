#include "common/NarrowCodePage.h"

#include <QTest>

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("roundTrips");
        QTest::newRow("ascii") << "abc 123" << QByteArray("abc 123") << true;
        QTest::newRow("chinese") << "中文" << QByteArray("\xD6\xD0\xCE\xC4") << true;
        QTest::newRow("full-width colon") << "：" << QByteArray("\xA3\xBA") << true;
        QTest::newRow("unmappable becomes ?") << "a\U0001F600b" << QByteArray("a?b") << false;
        QTest::newRow("empty") << "" << QByteArray() << true;
    }

    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, roundTrips);
        QCOMPARE(NarrowCodePage::encode(text), bytes);
        if (roundTrips)
            QCOMPARE(NarrowCodePage::decode(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
