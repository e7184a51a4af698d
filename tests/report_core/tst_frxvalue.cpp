#include "report/core/FrxValue.h"

#include <QtTest>

class TestFrxValue : public QObject
{
    Q_OBJECT

private slots:
    void toFloat_data();
    void toFloat();
    void fromFloat_data();
    void fromFloat();
    void color_data();
    void color();
    void enumAndSet_data();
    void enumAndSet();
    void boolean_data();
    void boolean();
    void normalized_data();
    void normalized();
    void stringList();
};

void TestFrxValue::toFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("point") << "79.37013" << true << 79.37013;
    QTest::newRow("comma") << "79,37013" << true << 79.37013;
    QTest::newRow("negative exponent comma")
        << "-2,8421709430404E-14" << true << -2.8421709430404e-14;
    QTest::newRow("blanks") << " 12 " << true << 12.0;
    QTest::newRow("plus") << "+1.5" << true << 1.5;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("text") << "abc" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
}

void TestFrxValue::toFloat()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    bool good = !ok;
    QCOMPARE(FrxValue::toFloat(text, &good), value);
    QCOMPARE(good, ok);
}

void TestFrxValue::fromFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 1000.0 << "1000";
    QTest::newRow("fraction") << 79.37013 << "79.37013";
    QTest::newRow("15 digits") << 264.566929133858 << "264.566929133858";
    QTest::newRow("noise rounded") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative") << -3.5 << "-3.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("tiny") << -2.8421709430404e-14 << "-2.8421709430404E-14";
    QTest::newRow("huge") << 1e20 << "1E20";
    QTest::newRow("date") << 43005.0705768981 << "43005.0705768981";
}

void TestFrxValue::fromFloat()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FrxValue::fromFloat(value), text);
    QCOMPARE(FrxValue::toFloat(text), value == 0.1 + 0.2 ? 0.3 : value);
}

void TestFrxValue::color_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::newRow("BGR red") << "255" << QColor(255, 0, 0);
    QTest::newRow("BGR blue") << "16711680" << QColor(0, 0, 255);
    QTest::newRow("BGR mixed") << "13296895" << QColor(0xFF, 0xE4, 0xCA);
    QTest::newRow("none") << "536870911" << QColor();
    QTest::newRow("window text") << "-16777208" << QColor(0, 0, 0);
    QTest::newRow("window") << "-16777211" << QColor(255, 255, 255);
    QTest::newRow("button face") << "-16777201" << QColor(0xF0, 0xF0, 0xF0);
    QTest::newRow("name") << "clRed" << QColor(255, 0, 0);
    QTest::newRow("name none") << "clNone" << QColor();
    QTest::newRow("hex") << "$0000FF00" << QColor(0, 255, 0);
    QTest::newRow("unreadable keeps default") << "purple-ish" << QColor(1, 2, 3);
}

void TestFrxValue::color()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QCOMPARE(FrxValue::toColor(text, QColor(1, 2, 3)), color);
    if (color.isValid() && !text.startsWith(u'-') && text != u"purple-ish")
        QCOMPARE(FrxValue::toColor(FrxValue::fromColor(color)), color);
}

void TestFrxValue::enumAndSet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("asEnum");
    QTest::addColumn<int>("asSet");
    QTest::newRow("name") << "haCenter" << 2 << 4;
    QTest::newRow("name other case") << "HACENTER" << 2 << 4;
    QTest::newRow("ordinal") << "1" << 1 << 1;
    QTest::newRow("ordinal out of range") << "9" << -1 << 9;
    QTest::newRow("set brackets") << "[haLeft,haCenter]" << -1 << 5;
    QTest::newRow("set blanks") << "[ haRight , haBlock ]" << -1 << 10;
    QTest::newRow("empty set") << "[]" << -1 << 0;
    QTest::newRow("unknown") << "haSideways" << -1 << -1;
}

void TestFrxValue::enumAndSet()
{
    QFETCH(QString, text);
    QFETCH(int, asEnum);
    QFETCH(int, asSet);
    const QStringList names = {"haLeft", "haRight", "haCenter", "haBlock"};
    QCOMPARE(FrxValue::toEnum(text, names, -1), asEnum);
    QCOMPARE(FrxValue::toSet(text, names, -1), asSet);
}

void TestFrxValue::boolean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: default
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("false lower") << "false" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("-1") << "-1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("junk") << "yes" << -1;
}

void TestFrxValue::boolean()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    if (value < 0) {
        QCOMPARE(FrxValue::toBool(text, true), true);
        QCOMPARE(FrxValue::toBool(text, false), false);
    } else {
        QCOMPARE(FrxValue::toBool(text, !value), bool(value));
    }
}

void TestFrxValue::normalized_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("geometry") << "Left"
                              << "162,51979"
                              << "162.51979";
    QTest::newRow("frame width") << "Frame.Width"
                                 << "0,5"
                                 << "0.5";
    QTest::newRow("date") << "ReportOptions.CreateDate"
                          << "43865,4216949421"
                          << "43865.4216949421";
    QTest::newRow("exponent") << "Left"
                              << "-2,8421709430404E-14"
                              << "-2.8421709430404E-14";
    QTest::newRow("text untouched") << "Text"
                                    << "1,5"
                                    << "1,5";
    QTest::newRow("unknown untouched") << "FooBar"
                                       << "1,5"
                                       << "1,5";
    QTest::newRow("not a number") << "Width"
                                  << "a,b"
                                  << "a,b";
    QTest::newRow("list") << "ColumnPositions.Text"
                          << "0\r\n64,30\r\n128,70"
                          << "0\r\n64.30\r\n128.70";
    QTest::newRow("guides") << "HGuides.Text"
                            << "18,89765\r\n185,19697"
                            << "18.89765\r\n185.19697";
}

void TestFrxValue::normalized()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(FrxValue::normalized(name, value), expected);
}

void TestFrxValue::stringList()
{
    QCOMPARE(FrxValue::toStringList("a\r\nb\rc\nd"), QStringList({"a", "b", "c", "d"}));
    QCOMPARE(FrxValue::toStringList("a\r\n"), QStringList({"a"}));
    QCOMPARE(FrxValue::toStringList(""), QStringList());
    QCOMPARE(FrxValue::fromStringList({"x", "", "y"}), QString("x\r\n\r\ny"));
}

QTEST_GUILESS_MAIN(TestFrxValue)
#include "tst_frxvalue.moc"
