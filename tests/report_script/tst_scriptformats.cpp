#include "report/script/DateTimeFormatter.h"
#include "report/script/DisplayFormat.h"
#include "report/script/FloatFormatter.h"
#include "report/script/PrintfFormatter.h"

#include <QTest>

class TestScriptFormats : public QObject
{
    Q_OBJECT

private:
    static double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
    {
        double v = 0;
        if (!DateTimeFormatter::encode(y, mo, d, h, mi, s, ms, &v))
            qFatal("bad date in test");
        return v;
    }

private slots:
    void formatFloat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("separators"); // decimal, thousand
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouping and decimals") << "#,##0.00" << 1234.5 << ".,"
                                               << "1,234.50";
        QTest::newRow("grouping, millions") << "#,##0" << 1234567.0 << ".,"
                                            << "1,234,567";
        QTest::newRow("optional decimals") << "0.###" << 1.5 << ".,"
                                           << "1.5";
        QTest::newRow("optional decimals, whole") << "0.###" << 2.0 << ".,"
                                                  << "2";
        QTest::newRow("2.675 rounds up") << "0.00" << 2.675 << ".,"
                                         << "2.68";
        QTest::newRow("1.005 rounds up") << "0.00" << 1.005 << ".,"
                                         << "1.01";
        QTest::newRow("half away from zero") << "0" << 2.5 << ".,"
                                             << "3";
        QTest::newRow("negative half") << "0" << -2.5 << ".,"
                                       << "-3";
        QTest::newRow("carry into new digit") << "0.0" << 999.96 << ".,"
                                              << "1000.0";
        QTest::newRow("carry with grouping") << "#,##0.00" << 999999.999 << ".,"
                                             << "1,000,000.00";
        QTest::newRow("no minus zero") << "0.00" << -0.001 << ".,"
                                       << "0.00";
        QTest::newRow("negative section") << "0.00;(0.00)" << -5.5 << ".,"
                                          << "(5.50)";
        QTest::newRow("zero section") << "0.00;(0.00);zero" << 0.0 << ".,"
                                      << "zero";
        QTest::newRow("rounds to zero section") << "0.0;-0.0;\"nil\"" << 0.01 << ".,"
                                                << "nil";
        QTest::newRow("empty negative section") << "0.0;;z" << -1.25 << ".,"
                                                << "-1.3";
        QTest::newRow("leading zeros") << "000" << 7.0 << ".,"
                                       << "007";
        QTest::newRow("# of zero is empty") << "#" << 0.0 << ".,"
                                            << "";
        QTest::newRow("no integer placeholder") << "#.##" << 0.5 << ".,"
                                                << ".5";
        QTest::newRow("literal between digits") << "000-000" << 12345.0 << ".,"
                                                << "012-345";
        QTest::newRow("quoted literal, minus first") << "'$'#,##0.00" << -1234.5 << ".,"
                                                     << "-$1,234.50";
        QTest::newRow("unquoted suffix") << "0.0 kg" << 2.25 << ".,"
                                         << "2.3 kg";
        QTest::newRow("scientific") << "0.00E+00" << 12345.0 << ".,"
                                    << "1.23E+04";
        QTest::newRow("scientific negative exponent") << "0.0E-0" << 0.00012 << ".,"
                                                      << "1.2E-4";
        QTest::newRow("empty pattern") << "" << 1.25 << ".,"
                                       << "1.25";
        QTest::newRow("decimal comma") << "#,##0.00" << 1234.5 << ",."
                                       << "1.234,50";
        QTest::newRow("big number keeps digits") << "#,##0" << 123456789012.0 << ".,"
                                                 << "123,456,789,012";
    }
    void formatFloat()
    {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, separators);
        QFETCH(QString, expected);
        FormatSettings s;
        s.decimalSeparator = separators.at(0);
        s.thousandSeparator = separators.at(1);
        QCOMPARE(FloatFormatter::formatFloat(pattern, value, s), expected);
    }

    void generalForms_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fraction") << 0.1 << "0.1";
        QTest::newRow("binary noise hidden") << 0.1 + 0.2 << "0.3";
        QTest::newRow("negative") << -12.75 << "-12.75";
        QTest::newRow("15 digits") << 2.0 / 3.0 << "0.666666666666667";
        QTest::newRow("16 integer digits") << 1234567890123456.0 << "1.23456789012346E15";
        QTest::newRow("15 integer digits") << 123456789012345.0 << "123456789012345";
        QTest::newRow("tiny") << 1.5e-7 << "1.5E-7";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("NaN") << qQNaN() << "NAN";
        QTest::newRow("infinity") << -qInf() << "-INF";
    }
    void generalForms()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FloatFormatter::floatToStr(value, FormatSettings()), expected);
    }

    void format_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected"); // "!" + part of the message for failures
        QTest::newRow("%d") << "%d" << QVariantList{42} << "42";
        QTest::newRow("width") << "%5d" << QVariantList{42} << "   42";
        QTest::newRow("left") << "%-5d|" << QVariantList{42} << "42   |";
        QTest::newRow("digits") << "%.4d" << QVariantList{-42} << "-0042";
        QTest::newRow("%d of numeric text") << "%d" << QVariantList{"12"} << "12";
        QTest::newRow("%d of float rounds half even") << "%d" << QVariantList{2.5} << "2";
        QTest::newRow("%x") << "%x" << QVariantList{255} << "FF";
        QTest::newRow("%s") << "<%s>" << QVariantList{"abc"} << "<abc>";
        QTest::newRow("%s precision") << "%.2s" << QVariantList{"abc"} << "ab";
        QTest::newRow("%s of float") << "%s" << QVariantList{1.5} << "1.5";
        QTest::newRow("%.2f") << "%.2f" << QVariantList{3.14159} << "3.14";
        QTest::newRow("%f default 2") << "%f" << QVariantList{2} << "2.00";
        QTest::newRow("%2.2f") << "%2.2f" << QVariantList{1234.5} << "1234.50";
        QTest::newRow("%2.2n") << "%2.2n" << QVariantList{1234567.891} << "1,234,567.89";
        QTest::newRow("%n negative") << "%.0n" << QVariantList{-1234.5} << "-1,235";
        QTest::newRow("%m") << "%m" << QVariantList{1234.5} << "¥1,234.50";
        QTest::newRow("%m negative") << "%m" << QVariantList{-5} << "¥-5.00";
        QTest::newRow("%e") << "%e" << QVariantList{1234.5} << "1.23450000000000E+003";
        QTest::newRow("%.3e") << "%.3e" << QVariantList{-0.00012345} << "-1.23E-004";
        QTest::newRow("%g") << "%g" << QVariantList{0.5} << "0.5";
        QTest::newRow("%%") << "100%%" << QVariantList{} << "100%";
        QTest::newRow("index") << "%1:s %0:s %s" << QVariantList{"a", "b"} << "b a b";
        QTest::newRow("* width") << "%*d" << QVariantList{4, 7} << "   7";
        QTest::newRow("type letter any case") << "%D" << QVariantList{3} << "3";
        QTest::newRow("too few") << "%d %d" << QVariantList{1} << "!not enough arguments";
        QTest::newRow("not a number") << "%f" << QVariantList{"abc"} << "!'abc' is no number";
        QTest::newRow("unknown type") << "%q" << QVariantList{1} << "!unknown directive type 'q'";
        QTest::newRow("cut off") << "abc %5" << QVariantList{1} << "!the directive has no type";
        QTest::newRow("%u negative") << "%u" << QVariantList{-1} << "!not below zero";
    }
    void format()
    {
        QFETCH(QString, format);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        QList<ScriptValue> values;
        for (const QVariant& v : args)
            values << ScriptValue::fromVariant(v);
        QString result, error;
        const bool ok = PrintfFormatter::format(format, values, FormatSettings(), &result, &error);
        if (expected.startsWith('!')) {
            QVERIFY(!ok);
            QVERIFY2(error.contains(expected.mid(1)), qPrintable(error));
            QVERIFY2(error.contains(format), qPrintable(error));
        } else {
            QVERIFY2(ok, qPrintable(error));
            QCOMPARE(result, expected);
        }
    }

    void moneyLayouts_data()
    {
        QTest::addColumn<int>("currencyFormat");
        QTest::addColumn<int>("negCurrFormat");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("R$ 1,5 style") << 2 << 9 << 1.5 << "R$ 1.50";
        QTest::newRow("negative in parentheses") << 0 << 0 << -1.5 << "(R$1.50)";
        QTest::newRow("sign after") << 3 << 8 << -1.5 << "-1.50 R$";
        QTest::newRow("tiny negative is zero") << 0 << 0 << -0.001 << "R$0.00";
    }
    void moneyLayouts()
    {
        QFETCH(int, currencyFormat);
        QFETCH(int, negCurrFormat);
        QFETCH(double, value);
        QFETCH(QString, expected);
        FormatSettings s;
        s.currencyString = "R$";
        s.currencyFormat = currencyFormat;
        s.negCurrFormat = negCurrFormat;
        QCOMPARE(FloatFormatter::money(value, 2, s), expected);
    }

    void formatDateTime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        const double t = at(2024, 3, 5, 14, 7, 9, 45); // a Tuesday
        QTest::newRow("ISO") << "yyyy-mm-dd hh:nn:ss" << t << "2024-03-05 14:07:09";
        QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy" << t << "05/03/2024";
        QTest::newRow("short forms") << "d/m/yy" << t << "5/3/24";
        QTest::newRow("upper case letters") << "YYYY-MM-DD" << t << "2024-03-05";
        QTest::newRow("ddd") << "ddd" << t << "Tue";
        QTest::newRow("dddd") << "dddd" << t << "Tuesday";
        QTest::newRow("mmm") << "mmm" << t << "Mar";
        QTest::newRow("mmmm") << "mmmm" << t << "March";
        QTest::newRow("m after h is minutes") << "hh:mm" << t << "14:07";
        QTest::newRow("am/pm") << "h:nn am/pm" << t << "2:07 pm";
        QTest::newRow("AM/PM keeps case") << "hh:nn AM/PM" << t << "02:07 PM";
        QTest::newRow("a/p") << "h:nn a/p" << t << "2:07 p";
        QTest::newRow("ampm from settings") << "hh ampm" << t << "02 PM";
        QTest::newRow("12 am") << "h:nn am/pm" << at(2024, 3, 5, 0, 30) << "12:30 am";
        QTest::newRow("milliseconds") << "s.zzz" << t << "9.045";
        QTest::newRow("quoted literals") << "yyyy'年'm'月'd'日'" << t << "2024年3月5日";
        QTest::newRow("double-quoted literal") << "\"Date:\" yyyy" << t << "Date: 2024";
        QTest::newRow("c") << "c" << t << "2024/3/5 14:07:09";
        QTest::newRow("empty is c") << "" << t << "2024/3/5 14:07:09";
        QTest::newRow("c at midnight") << "c" << at(2024, 3, 5) << "2024/3/5";
        QTest::newRow("ddddd") << "ddddd" << t << "2024/3/5";
        QTest::newRow("dddddd") << "dddddd" << t << "2024年3月5日";
        QTest::newRow("t") << "t" << t << "14:07";
        QTest::newRow("tt") << "tt" << t << "14:07:09";
        QTest::newRow("time only") << "hh:nn" << 0.75 << "18:00";
        QTest::newRow("before 1899") << "yyyy-mm-dd hh:nn" << -1.25 << "1899-12-29 06:00";
        QTest::newRow("rounding to the next day")
            << "yyyy-mm-dd hh:nn:ss.zzz" << at(2024, 3, 5) + 0.99999999999
            << "2024-03-06 00:00:00.000";
        QTest::newRow("out of range") << "yyyy" << 1e9 << "";
    }
    void formatDateTime()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(DateTimeFormatter::formatDateTime(format, value, FormatSettings()), expected);
    }

    void separatorsAndNames()
    {
        FormatSettings s;
        s.dateSeparator = '-';
        s.timeSeparator = '.';
        s.shortDayNames = QStringList{"日", "一", "二", "三", "四", "五", "六"};
        s.shortDateFormat = "c"; // a setting that names itself must not loop
        const double t = at(2024, 3, 5, 14, 7, 9);
        QCOMPARE(DateTimeFormatter::formatDateTime("dd/mm/yyyy hh:nn ddd", t, s),
                 QString("05-03-2024 14.07 二"));
        QVERIFY(DateTimeFormatter::formatDateTime("ddddd", t, s).size() < 100);
    }

    void parseDates_data()
    {
        QTest::addColumn<QString>("shortDateFormat");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // yyyy-mm-dd hh:nn:ss, empty for failure
        QTest::newRow("setting order") << "yyyy/m/d"
                                       << "2024/3/5"
                                       << "2024-03-05 00:00:00";
        QTest::newRow("day first") << "dd/mm/yyyy"
                                   << "3/4/2024"
                                   << "2024-04-03 00:00:00";
        QTest::newRow("month first") << "m/d/yyyy"
                                     << "3/4/2024"
                                     << "2024-03-04 00:00:00";
        QTest::newRow("ISO always") << "dd/mm/yyyy"
                                    << "2024-04-03"
                                    << "2024-04-03 00:00:00";
        QTest::newRow("two-digit year") << "dd/mm/yy"
                                        << "01/02/49"
                                        << "2049-02-01 00:00:00";
        QTest::newRow("two-digit year, last century") << "dd/mm/yy"
                                                      << "01/02/50"
                                                      << "1950-02-01 00:00:00";
        QTest::newRow("Chinese") << "yyyy/m/d"
                                 << "2024年3月5日"
                                 << "2024-03-05 00:00:00";
        QTest::newRow("with time") << "yyyy/m/d"
                                   << "2024/3/5 17:45"
                                   << "2024-03-05 17:45:00";
        QTest::newRow("with T") << "yyyy/m/d"
                                << "2024-03-05T17:45:30"
                                << "2024-03-05 17:45:30";
        QTest::newRow("time only") << "yyyy/m/d"
                                   << "17:45:30"
                                   << "1899-12-30 17:45:30";
        QTest::newRow("bad day") << "yyyy/m/d"
                                 << "2024/2/30"
                                 << "";
        QTest::newRow("letters") << "yyyy/m/d"
                                 << "yesterday"
                                 << "";
        QTest::newRow("bad hour") << "yyyy/m/d"
                                  << "2024/3/5 25:00"
                                  << "";
        QTest::newRow("empty") << "yyyy/m/d"
                               << ""
                               << "";
    }
    void parseDates()
    {
        QFETCH(QString, shortDateFormat);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        FormatSettings s;
        s.shortDateFormat = shortDateFormat;
        double v = 0;
        const bool ok = DateTimeFormatter::strToDateTime(text, s, &v);
        QCOMPARE(ok, !expected.isEmpty());
        if (ok)
            QCOMPARE(DateTimeFormatter::formatDateTime("yyyy-mm-dd hh:nn:ss", v, s), expected);
    }

    void displayFormat_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("formatStr");
        QTest::addColumn<QString>("decimalSeparator");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("%2.2n") << "fkNumeric"
                               << "%2.2n"
                               << "" << QVariant(1234.5) << "1,234.50";
        QTest::newRow("%2.2n decimal comma") << "fkNumeric"
                                             << "%2.2n"
                                             << "," << QVariant(1234.5) << "1.234,50";
        QTest::newRow("%2.2m decimal comma") << "fkNumeric"
                                             << "%2.2m"
                                             << "," << QVariant(1234.5) << "¥1.234,50";
        QTest::newRow("FormatFloat pattern") << "fkNumeric"
                                             << "#,##0.00"
                                             << "" << QVariant(1234.5) << "1,234.50";
        QTest::newRow("#000") << "fkNumeric"
                              << "#000"
                              << "" << QVariant(7) << "007";
        QTest::newRow("%d of numeric text") << "fkNumeric"
                                            << "%d"
                                            << "" << QVariant("12") << "12";
        QTest::newRow("%2.2f of numeric text") << "fkNumeric"
                                               << "%2.2f"
                                               << "" << QVariant(" 3.5 ") << "3.50";
        QTest::newRow("text stays text") << "fkNumeric"
                                         << "%2.2f"
                                         << "" << QVariant("abc") << "abc";
        QTest::newRow("null is empty") << "fkNumeric"
                                       << "%2.2f"
                                       << "" << QVariant() << "";
        QTest::newRow("date") << "fkDateTime"
                              << "dd/mm/yyyy"
                              << "" << QVariant(QDate(2024, 3, 5)) << "05/03/2024";
        QTest::newRow("date from text") << "fkDateTime"
                                        << "dd/mm/yyyy"
                                        << "" << QVariant("2024-03-05") << "05/03/2024";
        QTest::newRow("no date in text") << "fkDateTime"
                                         << "yyyy"
                                         << "" << QVariant("not a date") << "not a date";
        QTest::newRow("boolean true") << "fkBoolean"
                                      << "否,是"
                                      << "" << QVariant(true) << "是";
        QTest::newRow("boolean false") << "fkBoolean"
                                       << "否,是"
                                       << "" << QVariant(false) << "否";
        QTest::newRow("boolean from number") << "fkBoolean"
                                             << "No,Yes"
                                             << "" << QVariant(0) << "No";
        QTest::newRow("text kind ignores format") << "fkText"
                                                  << "%2.2f"
                                                  << "" << QVariant(1.5) << "1.5";
        QTest::newRow("text kind decimal comma") << "fkText"
                                                 << ""
                                                 << "," << QVariant(1.5) << "1,5";
        QTest::newRow("empty format") << "fkNumeric"
                                      << ""
                                      << "" << QVariant(1.5) << "1.5";
        QTest::newRow("kind by number") << "1"
                                        << "%.1f"
                                        << "" << QVariant(2) << "2.0";
    }
    void displayFormat()
    {
        QFETCH(QString, kind);
        QFETCH(QString, formatStr);
        QFETCH(QString, decimalSeparator);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        DisplayFormat f;
        bool ok = false;
        f.kind = DisplayFormat::kindFromName(kind, &ok);
        QVERIFY(ok);
        f.formatStr = formatStr;
        if (!decimalSeparator.isEmpty())
            f.decimalSeparator = decimalSeparator.at(0);
        QString text, error;
        QVERIFY2(f.apply(ScriptValue::fromVariant(value), FormatSettings(), &text, &error),
                 qPrintable(error));
        QCOMPARE(text, expected);
    }

    void displayFormatFailures()
    {
        DisplayFormat f;
        f.kind = DisplayFormat::Kind::Numeric;
        f.formatStr = "%d %d";
        QString text, error;
        QVERIFY(!f.apply(ScriptValue::fromInteger(1), FormatSettings(), &text, &error));
        QVERIFY2(error.contains("not enough arguments"), qPrintable(error));
        bool ok = true;
        QCOMPARE(DisplayFormat::kindFromName("fkBogus", &ok), DisplayFormat::Kind::Text);
        QVERIFY(!ok);
        QCOMPARE(DisplayFormat::kindFromName("7", &ok), DisplayFormat::Kind::Text);
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestScriptFormats)
#include "tst_scriptformats.moc"
