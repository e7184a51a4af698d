// Whole numbers from text under each caller's rules: settings (0x), scripts (blanks, $, 0x),
// request data (blanks, $, within int) and server answers (blanks).
#include "common/IntegerText.h"

#include <QTest>

class TestIntegerText : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<unsigned>("rules");
        QTest::addColumn<bool>("intRange");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");

        const unsigned script =
            IntegerText::TrimBlanks | IntegerText::DollarHex | IntegerText::ZeroXHex;
        const unsigned request = IntegerText::TrimSpaces | IntegerText::DollarHex;
        QTest::newRow("decimal with sign") << "-42" << 0u << false << true << qint64(-42);
        QTest::newRow("plus sign") << "+7" << 0u << false << true << qint64(7);
        QTest::newRow("blanks and tab trimmed") << "\t 7 \r\n"
                                                << script << false << true << qint64(7);
        // TextTrim takes every code unit up to U+0020 and nothing else; QString::trimmed
        // takes Unicode spaces such as U+3000 but keeps most control characters.
        QTest::newRow("control character, TextTrim") << "\x01"
                                                        "7"
                                                     << script << false << true << qint64(7);
        QTest::newRow("ideographic space, TextTrim")
            << "7\u3000" << script << false << false << qint64(0);
        QTest::newRow("ideographic space, Unicode")
            << "7\u3000" << request << false << true << qint64(7);
        QTest::newRow("$ after blanks") << " $1F" << script << false << true << qint64(31);
        QTest::newRow("0x without the rule") << "0x1F" << 0u << false << false << qint64(0);
        QTest::newRow("0x") << "0X1f" << unsigned(IntegerText::ZeroXHex) << false << true
                            << qint64(31);
        QTest::newRow("$ hex") << " $FF " << request << false << true << qint64(255);
        QTest::newRow("$ without the rule")
            << "$FF" << unsigned(IntegerText::ZeroXHex) << false << false << qint64(0);
        QTest::newRow("bare 0x") << "0x" << script << false << false << qint64(0);
        QTest::newRow("empty") << "" << script << false << false << qint64(0);
        QTest::newRow("fraction") << "1.5" << script << false << false << qint64(0);
        QTest::newRow("inner blank") << "1 5" << script << false << false << qint64(0);
        QTest::newRow("64 bits") << "9223372036854775807" << script << false << true
                                 << qint64(9223372036854775807LL);
        QTest::newRow("past 64 bits")
            << "9223372036854775808" << script << false << false << qint64(0);
        QTest::newRow("int's largest")
            << "2147483647" << request << true << true << qint64(2147483647);
        QTest::newRow("past int") << "2147483648" << request << true << false << qint64(0);
        QTest::newRow("hex past int")
            << "0xFFFFFFFF" << unsigned(IntegerText::ZeroXHex) << true << false << qint64(0);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(unsigned, rules);
        QFETCH(bool, intRange);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        if (intRange) {
            const std::optional<int> n = IntegerText::parseInt(text, rules);
            QCOMPARE(n.has_value(), ok);
            if (ok)
                QCOMPARE(qint64(*n), value);
        } else {
            const std::optional<qint64> n = IntegerText::parse(text, rules);
            QCOMPARE(n.has_value(), ok);
            if (ok)
                QCOMPARE(*n, value);
        }
    }
};

QTEST_GUILESS_MAIN(TestIntegerText)
#include "tst_integertext.moc"
