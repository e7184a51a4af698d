#include "plugins/label/TUpperNum.h"

#include <QTest>

class TestUpperNum : public QObject
{
    Q_OBJECT

private slots:
    void amounts_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << 0.0 << "";
        QTest::newRow("1") << 1.0 << "壹元整";
        QTest::newRow("10") << 10.0 << "壹拾元整";
        QTest::newRow("1001") << 1001.0 << "壹仟零壹元整";
        QTest::newRow("0.5") << 0.5 << "伍角";
        QTest::newRow("0.05") << 0.05 << "伍分";
        QTest::newRow("10.5") << 10.5 << "壹拾元伍角";
        QTest::newRow("100.05") << 100.05 << "壹佰元零伍分";
        QTest::newRow("10010.01") << 10010.01 << "壹万零壹拾元零壹分";
        QTest::newRow("100000") << 100000.0 << "壹拾万元整";
        QTest::newRow("100000000") << 100000000.0 << "壹亿元整";
        QTest::newRow("100010000") << 100010000.0 << "壹亿零壹万元整";
        QTest::newRow("1100000000") << 1100000000.0 << "壹拾壹亿元整";
        QTest::newRow("20000000.3") << 20000000.3 << "贰仟万元叁角";
        QTest::newRow("123456789.12")
            << 123456789.12 << "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分";
        QTest::newRow("1000000000000") << 1000000000000.0 << "壹万亿元整";
        QTest::newRow("largest") << 9999999999999.99
                                 << "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
        // Rounding of the exact product, ties to even.
        QTest::newRow("0.125 ties to even") << 0.125 << "壹角贰分";
        QTest::newRow("0.375 ties to even") << 0.375 << "叁角捌分";
        QTest::newRow("1.005 just below") << 1.005 << "壹元整";
        QTest::newRow("2.675") << 2.675 << "贰元陆角柒分";
        QTest::newRow("1.115 product not rounded") << 1.115 << "壹元壹角壹分";
        QTest::newRow("below half a fen") << 0.004 << "";
        QTest::newRow("negative zero") << -0.0 << "";
    }

    void amounts()
    {
        QFETCH(double, number);
        QFETCH(QString, words);
        QString got;
        QString error;
        QVERIFY2(TUpperNum::Convert(number, &got, &error), qPrintable(error));
        QCOMPARE(got, words);
    }

    void refused_data()
    {
        QTest::addColumn<double>("number");
        QTest::newRow("negative") << -1.0;
        QTest::newRow("negative fen") << -0.01;
        QTest::newRow("16 digits of fen") << 10000000000000.0;
        QTest::newRow("huge") << 1e300;
        QTest::newRow("NaN") << std::nan("");
        QTest::newRow("infinity") << HUGE_VAL;
    }

    void refused()
    {
        QFETCH(double, number);
        QString got = QStringLiteral("unchanged");
        QString error;
        QVERIFY(!TUpperNum::Convert(number, &got, &error));
        QVERIFY(error.startsWith(QStringLiteral("UpperNum")));
        QCOMPARE(got, QStringLiteral("unchanged"));
    }
};

QTEST_GUILESS_MAIN(TestUpperNum)
#include "tst_uppernum.moc"
