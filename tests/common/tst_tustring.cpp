#include "common/TUNumeric.h"
#include "common/TUString.h"
#include "common/TextTrim.h"
#include "common/ui/TUAppUi.h"
#include "common/ui/TUStringUi.h"

#include <QLineEdit>
#include <QTest>

#include <array>
#include <cmath>
#include <limits>

class TestTUString : public QObject
{
    Q_OBJECT

private slots:
    void getCapital_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("capitals");
        QTest::newRow("zero") << 0.0 << "零元零角零分";
        QTest::newRow("half cent rounds up") << 0.005 << "零元零角壹分";
        QTest::newRow("zeros kept") << 100.0 << "壹佰零拾零元零角零分";
        QTest::newRow("千 not 仟") << 1234.56 << "壹千贰佰叁拾肆元伍角陆分";
        QTest::newRow("ten and a half") << 10.5 << "壹拾零元伍角零分";
        QTest::newRow("1.005 is a decimal") << 1.005 << "壹元零角壹分";
        QTest::newRow("largest") << 999999999999.99
                                 << "玖千玖佰玖十玖亿玖千玖佰玖拾玖万玖千玖佰玖拾玖元玖角玖分";
        QTest::newRow("minus zero") << -0.0 << "零元零角零分";
        QTest::newRow("tiny negative rounds to zero") << -0.001 << "零元零角零分";
        // Refused: no unit above 千亿, no capitals for negatives.
        QTest::newRow("10^12") << 1e12 << "";
        QTest::newRow("rounds up to 10^12") << 999999999999.995 << "";
        QTest::newRow("negative") << -1.0 << "";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "";
    }

    void getCapital()
    {
        QFETCH(double, amount);
        QFETCH(QString, capitals);
        QString error;
        QCOMPARE(UString.GetCapital(amount, &error), capitals);
        QCOMPARE(error.isEmpty(), !capitals.isEmpty());
    }

    void round_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        QTest::newRow("-2.5") << -2.5 << 0 << -3.0;
        QTest::newRow("2.5") << 2.5 << 0 << 3.0;
        QTest::newRow("0.4") << 0.4 << 0 << 0.0;
        QTest::newRow("0.5") << 0.5 << 0 << 1.0;
        QTest::newRow("1.005 binary below") << 1.005 << 2 << 1.01;
        QTest::newRow("-1.005") << -1.005 << 2 << -1.01;
        QTest::newRow("2.675") << 2.675 << 2 << 2.68;
        QTest::newRow("carry through nines") << 9.995 << 2 << 10.0;
        QTest::newRow("tens") << 1250.0 << -2 << 1300.0;
        QTest::newRow("fewer digits than asked") << 1.23 << 5 << 1.23;
        QTest::newRow("below the last decimal") << 1e-20 << 2 << 0.0;
        QTest::newRow("large") << 123456789.125 << 2 << 123456789.13;
    }

    void round()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        QCOMPARE(UNumeric.Round(value, decimals), expected);
    }

    void numericHelpers()
    {
        const std::array<double, 4> d{3.5, -1.25, 8.0, 0.0};
        const std::array<qint64, 3> i{7, -9, 4};
        QCOMPARE(UNumeric.MinOfArray(d), -1.25);
        QCOMPARE(UNumeric.MaxOfArray(d), 8.0);
        QCOMPARE(UNumeric.MinOfArray(i), qint64(-9));
        QCOMPARE(UNumeric.MaxOfArray(i), qint64(7));
        QCOMPARE(UNumeric.MaxOfArray(std::span<const double>()), 0.0);
        QVERIFY(std::isnan(UNumeric.Round(std::nan(""), 2)));
        QCOMPARE(UNumeric.BoolToInt(true), 1);
        QCOMPARE(UNumeric.BoolToInt(false), 0);
    }

    void fillString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("L") << "ab" << 5 << "L"
                           << "ab***";
        QTest::newRow("l") << "ab" << 5 << "l"
                           << "ab***";
        QTest::newRow("R") << "ab" << 5 << "R"
                           << "***ab";
        QTest::newRow("other mode") << "ab" << 5 << "X"
                                    << "ab";
        QTest::newRow("L cuts") << "abcdef" << 3 << "L"
                                << "abc";
        QTest::newRow("R cuts") << "abcdef" << 3 << "R"
                                << "abc";
        QTest::newRow("other mode keeps long") << "abcdef" << 3 << ""
                                               << "abcdef";
        QTest::newRow("chinese") << "中" << 3 << "R"
                                 << "**中";
    }

    void fillString()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        QCOMPARE(UString.FillString(text, length, QLatin1Char('*'), mode), expected);
        if (mode == QLatin1String("L"))
            QCOMPARE(UString.FillLeftString(text, length, QLatin1Char('*')), expected);
        if (mode == QLatin1String("R"))
            QCOMPARE(UString.FillRightString(text, length, QLatin1Char('*')), expected);
    }

    void splitting_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("expected");
        QTest::newRow("L") << "L"
                           << "a-b-c"
                           << "-"
                           << "a";
        QTest::newRow("R") << "R"
                           << "a-b-c"
                           << "-"
                           << "b-c";
        QTest::newRow("L absent") << "L"
                                  << "abc"
                                  << "-"
                                  << "abc";
        QTest::newRow("R absent") << "R"
                                  << "abc"
                                  << "-"
                                  << "";
        QTest::newRow("other letter") << "X"
                                      << "a-b"
                                      << "-"
                                      << "";
        QTest::newRow("L longer separator") << "L"
                                            << "a::b::c"
                                            << "::"
                                            << "a";
        QTest::newRow("R longer separator") << "R"
                                            << "a::b::c"
                                            << "::"
                                            << "b::c";
        QTest::newRow("R empty separator") << "R"
                                           << "abc"
                                           << ""
                                           << "";
        QTest::newRow("RightString") << "RightString"
                                     << "1-COM1"
                                     << "-"
                                     << "COM1";
        QTest::newRow("LeftString") << "LeftString"
                                    << "1-COM1"
                                    << "-"
                                    << "1";
        QTest::newRow("RightLast") << "RightLast"
                                   << "a-b-c"
                                   << "-"
                                   << "c";
        QTest::newRow("RightLast absent") << "RightLast"
                                          << "abc"
                                          << "-"
                                          << "";
        QTest::newRow("RightLast at end") << "RightLast"
                                          << "abc-"
                                          << "-"
                                          << "";
    }

    void splitting()
    {
        QFETCH(QString, op);
        QFETCH(QString, text);
        QFETCH(QString, sub);
        QFETCH(QString, expected);
        QString result;
        if (op == QLatin1String("RightString"))
            result = UString.RightString(text, sub);
        else if (op == QLatin1String("LeftString"))
            result = UString.LeftString(text, sub);
        else if (op == QLatin1String("RightLast"))
            result = UString.RightLastString(text, sub);
        else
            result = UString.SplitStr(text, sub, op.at(0));
        QCOMPARE(result, expected);
    }

    void textFilters_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("StripEnd") << "StripEnd"
                                  << "00120000"
                                  << "0012";
        QTest::newRow("StripEnd all") << "StripEnd"
                                      << "000"
                                      << "";
        QTest::newRow("StripFront") << "StripFront"
                                    << "00120000"
                                    << "120000";
        QTest::newRow("CutSpace") << "CutSpace"
                                  << "\t a b  c \r\n"
                                  << "abc";
        QTest::newRow("CutSpace keeps inner tab") << "CutSpace"
                                                  << " a\tb "
                                                  << "a\tb";
        QTest::newRow("CutChar") << "CutChar"
                                 << "a-b_c-d"
                                 << "acd";
        QTest::newRow("LeaveChar") << "LeaveChar"
                                   << "a1b2c3"
                                   << "12";
        QTest::newRow("LeaveNumber") << "LeaveNumber"
                                     << "价格: -1.5E3元"
                                     << "-1.5E3";
        QTest::newRow("StripFirstWord") << "StripFirstWord"
                                        << "ab cd"
                                        << "cd";
        QTest::newRow("StripFirstWord no space") << "StripFirstWord"
                                                 << "abcd"
                                                 << "abcd";
        QTest::newRow("StripFirstWord two spaces") << "StripFirstWord"
                                                   << "ab  cd"
                                                   << " cd";
    }

    void textFilters()
    {
        QFETCH(QString, op);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString result;
        if (op == QLatin1String("StripEnd"))
            result = UString.StripEndChars(text, QLatin1Char('0'));
        else if (op == QLatin1String("StripFront"))
            result = UString.StripFrontChars(text, QLatin1Char('0'));
        else if (op == QLatin1String("CutSpace"))
            result = UString.CutSpace(text);
        else if (op == QLatin1String("CutChar"))
            result = UString.CutChar(text, QStringLiteral("-_b"));
        else if (op == QLatin1String("LeaveChar"))
            result = UString.LeaveChar(text, QStringLiteral("12"));
        else if (op == QLatin1String("LeaveNumber"))
            result = UString.LeaveNumber(text);
        else
            result = UString.StripFirstWord(text);
        QCOMPARE(result, expected);
    }

    void removeFirstWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("rest");
        QTest::newRow("two words") << "ab cd"
                                   << "ab"
                                   << "cd";
        QTest::newRow("one word") << " ab\t"
                                  << ""
                                  << "ab\t";
        QTest::newRow("no space") << "\tab\t"
                                  << "ab"
                                  << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void removeFirstWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, rest);
        QCOMPARE(UString.RemoveFirstWord(text), word);
        QCOMPARE(text, rest);
    }

    void lists()
    {
        QStringList list{QStringLiteral("old")};
        QVERIFY(UString.StrParsing(QStringLiteral("  a  b c "), list));
        QCOMPARE(list, QStringList({"a", "b", "c"}));
        QVERIFY(UString.StrToStrList(QStringLiteral(";a;;b;"), QLatin1Char(';'), list));
        QCOMPARE(list, QStringList({"a", "b"}));
        QVERIFY(UString.StrToStrList(QString(), QLatin1Char(';'), list));
        QVERIFY(list.isEmpty());

        QCOMPARE(UString.StrListToStrs({"a", "b", "c"}), QStringLiteral("'a','b','c'"));
        QCOMPARE(UString.StrListToStrs({}), QString());
        QCOMPARE(UString.StrListToStrs({"x"}), QStringLiteral("'x'"));
        QCOMPARE(UString.StrListToStrs({"o'k", ""}), QStringLiteral("'o''k',''"));

        std::array<QChar, 5> wide;
        wide.fill(QLatin1Char('#'));
        UString.StrToArrOfChar(QStringLiteral("abc"), wide);
        QCOMPARE(QString(wide.data(), 5), QStringLiteral("abc").append(QChar(0)).append(QChar(0)));
        std::array<QChar, 2> narrow;
        UString.StrToArrOfChar(QStringLiteral("abc"), narrow);
        QCOMPARE(QString(narrow.data(), 2), QStringLiteral("ab"));
    }

    void replace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blind") << "aAa"
                               << "a"
                               << "b" << false << "bbb";
        QTest::newRow("sensitive") << "aAa"
                                   << "a"
                                   << "b" << true << "bAb";
        QTest::newRow("not searched again") << "aaa"
                                            << "aa"
                                            << "a" << true << "aa";
        QTest::newRow("replacement holds pattern") << "ab"
                                                   << "a"
                                                   << "aa" << true << "aab";
        QTest::newRow("empty pattern") << "abc"
                                       << ""
                                       << "x" << false << "abc";
        QTest::newRow("delete") << "a-b-c"
                                << "-"
                                << "" << true << "abc";
        QTest::newRow("chinese") << "中文中"
                                 << "中"
                                 << "英" << false << "英文英";
    }

    void replace()
    {
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, expected);
        QCOMPARE(UString.Replace(text, from, to, caseSensitive), expected);
    }

    void leftRightAndChecks()
    {
        QCOMPARE(UString.StrLeft(QStringLiteral("abc"), 2), QStringLiteral("ab"));
        QCOMPARE(UString.StrLeft(QStringLiteral("abc"), 9), QStringLiteral("abc"));
        QCOMPARE(UString.StrLeft(QStringLiteral("abc"), -1), QString());
        QCOMPARE(UString.StrRight(QStringLiteral("abc"), 2), QStringLiteral("bc"));
        QCOMPARE(UString.StrRight(QStringLiteral("abc"), 9), QStringLiteral("abc"));
        QCOMPARE(UString.StrRight(QStringLiteral("abc"), -3), QString());

        QVERIFY(!UString.HaveErrChar(QStringLiteral("abcXYZ019")));
        QVERIFY(!UString.HaveErrChar(QString()));
        QVERIFY(UString.HaveErrChar(QStringLiteral("ab c")));
        QVERIFY(UString.HaveErrChar(QStringLiteral("ab_c")));
        QVERIFY(UString.HaveErrChar(QStringLiteral("中")));

        // Each of the eleven characters counts, unless it is excepted.
        const QString errChars = QStringLiteral("+ -'*|=,{};");
        QCOMPARE(errChars.size(), 11);
        for (const QChar c : errChars) {
            QVERIFY2(UString.HaveErrCharEx(QStringLiteral("a") + c, QString()), qPrintable(c));
            QVERIFY(!UString.HaveErrCharEx(QStringLiteral("a") + c, QString(c)));
        }
        QVERIFY(!UString.HaveErrCharEx(QStringLiteral("a_b.c中"), QString()));
    }

    void dates()
    {
        QCOMPARE(UString.GetDateString(2024, 3, 5), QStringLiteral("2024-03-05"));
        QCOMPARE(UString.GetDateString(5, 12, 31), QStringLiteral("0005-12-31"));
        const QString text = QStringLiteral("2024-03-05");
        QCOMPARE(UString.Year(text), QStringLiteral("2024"));
        QCOMPARE(UString.Month(text), QStringLiteral("03"));
        QCOMPARE(UString.Day(text), QStringLiteral("05"));
        QCOMPARE(UString.Year(QDate(987, 11, 25)), QStringLiteral("987"));
        QCOMPARE(UString.Month(QDate(2024, 3, 15)), QStringLiteral("03"));
        QCOMPARE(UString.Month(QDate(2024, 11, 5)), QStringLiteral("11"));
        QCOMPARE(UString.Day(QDate(2024, 11, 5)), QStringLiteral("05"));
        const QDateTime moment(QDate(2024, 3, 5), QTime(7, 8, 9));
        QCOMPARE(UString.FmtDate(moment), QStringLiteral("2024-03-05"));
        QCOMPARE(UString.FmtTime(moment), QStringLiteral("07:08:09"));
        QCOMPARE(UString.FmtTime(QTime(23, 59, 0)), QStringLiteral("23:59:00"));

        const int day = QDate::currentDate().dayOfWeek() % 7; // Sunday first
        const QStringList chinese{"星期日", "星期一", "星期二", "星期三",
                                  "星期四", "星期五", "星期六"};
        const QStringList english{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        QCOMPARE(UString.CWeek(), chinese.at(day));
        QCOMPARE(UString.EWeek(), english.at(day));
    }

    void getString()
    {
        QCOMPARE(UString.GetString(QVariant(QStringLiteral("文本"))), QStringLiteral("文本"));
        QCOMPARE(UString.GetString(QVariant(42)), QString());
        QCOMPARE(UString.GetString(QVariant()), QString());
    }

    void fmtDateEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("slashes") << "2024/3/5" << true << "2024-03-05";
        QTest::newRow("dots") << " 2024.12.31 " << true << "2024-12-31";
        QTest::newRow("already") << "2000-01-01" << true << "2000-01-01";
        QTest::newRow("empty untouched") << "" << true << "";
        QTest::newRow("no date") << "abc" << false << "abc";
        QTest::newRow("no such day") << "2023-02-29" << false << "2023-02-29";
    }

    void fmtDateEdit()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QList<MessageBoxRequest> boxes;
        TUAppUi::SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
            boxes.append(r);
            return r.defaultButton;
        });
        QLineEdit edit;
        edit.setText(typed);
        QCOMPARE(TUStringUi::FmtDateEdit(&edit), accepted);
        TUAppUi::SetMessageBoxAnswerer(nullptr);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(boxes.size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(boxes.first().text,
                     QStringLiteral("请按照“2000-01-01”的标准格式正确输入日期。"));
            QCOMPARE(boxes.first().flags, quint16(0x40));
        }
    }

    void textTrim_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("both");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("spaces and controls") << QStringLiteral(" \t\r\n\x01"
                                                               "a b\x1f ")
                                             << QStringLiteral("a b") << QStringLiteral("a b\x1f ")
                                             << QStringLiteral(" \t\r\n\x01"
                                                               "a b");
        // Ideographic space and no-break space are text, not blanks.
        QTest::newRow("other Unicode spaces kept")
            << QStringLiteral("\u3000a\u00a0") << QStringLiteral("\u3000a\u00a0")
            << QStringLiteral("\u3000a\u00a0") << QStringLiteral("\u3000a\u00a0");
        QTest::newRow("blank only")
            << QStringLiteral(" \x7\n") << QString() << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString() << QString();
    }

    void textTrim()
    {
        QFETCH(QString, text);
        QFETCH(QString, both);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QCOMPARE(TextTrim::trimmed(text), both);
        QCOMPARE(TextTrim::leftTrimmed(text), left);
        QCOMPARE(TextTrim::rightTrimmed(text), right);
        QCOMPARE(TextTrim::isBlank(text), both.isEmpty());
    }
};

QTEST_MAIN(TestTUString)
#include "tst_tustring.moc"
