#include "report/script/ScriptEngine.h"
#include "report/script/TemplateScanner.h"
#include "tests/report_script/FakeScriptContext.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

// Answers every field of every data source, as a bound label does.
class AnyFieldContext : public FakeScriptContext
{
public:
    bool fieldValue(const QString& source, const QString& field, ScriptValue* value) override
    {
        *value = ScriptValue::fromString(source + "." + field);
        return true;
    }
};

class TestScriptTemplates : public QObject
{
    Q_OBJECT

private:
    FakeScriptContext m_context;
    ScriptEngine m_engine;

private slots:
    void initTestCase() { m_engine.setContext(&m_context); }
    void init() { m_engine.clearErrors(); }

    void expand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiters");
        QTest::addColumn<QString>("expected");
        QTest::newRow("variable") << "Hello [<Name>]!"
                                  << "[,]"
                                  << "Hello Widget!";
        QTest::newRow("fields") << "[Items.\"Name\"] x [Items.\"Qty\"]"
                                << "[,]"
                                << "Bolt x 3";
        QTest::newRow("Chinese field") << "名称：[Items.\"名称\"]"
                                       << "[,]"
                                       << "名称：螺栓";
        QTest::newRow("no expressions") << "plain text"
                                        << "[,]"
                                        << "plain text";
        QTest::newRow("apostrophe outside") << "Bob's [<Name>]"
                                            << "[,]"
                                            << "Bob's Widget";
        QTest::newRow("closing delimiter in quotes") << "[IIF(<Items.\"Qty\"> > 2, ']', '[')]"
                                                     << "[,]"
                                                     << "]";
        QTest::newRow("delimiter inside a string") << "[Copy('abc]def', 1, 4)]"
                                                   << "[,]"
                                                   << "abc]";
        QTest::newRow("nested brackets") << "[[Page#] + 1]"
                                         << "[,]"
                                         << "4";
        QTest::newRow("Format list in brackets") << "[Format('%d/%d', [Page#, TotalPages#])]"
                                                 << "[,]"
                                                 << "3/10";
        QTest::newRow("page counters") << "第[Page#]页 共[TotalPages#]页"
                                       << "[,]"
                                       << "第3页 共10页";
        QTest::newRow("no closing delimiter") << "a [b"
                                              << "[,]"
                                              << "a [b";
        QTest::newRow("closing only") << "a ] b"
                                      << "[,]"
                                      << "a ] b";
        QTest::newRow("empty brackets stay") << "x [] [ ] y"
                                             << "[,]"
                                             << "x [] [ ] y";
        QTest::newRow("other delimiters") << "<%Name%> and [x]"
                                          << "<%,%>"
                                          << "Widget and [x]";
        QTest::newRow("bad delimiter setting") << "[<Name>]"
                                               << "nonsense"
                                               << "Widget";
        QTest::newRow("inline number") << "Price: [<Price> #n%2.2f]"
                                       << "[,]"
                                       << "Price: 12.50";
        QTest::newRow("inline FormatFloat") << "[Items.\"Serie\" #n#000]"
                                            << "[,]"
                                            << "007";
        QTest::newRow("inline date") << "[<When> #ddd.mm.yyyy]"
                                     << "[,]"
                                     << "05.03.2024";
        QTest::newRow("inline boolean") << "[<Flag> #b否,是]"
                                        << "[,]"
                                        << "是";
        QTest::newRow("Page# is no format") << "[Page# #n000]"
                                            << "[,]"
                                            << "003";
        QTest::newRow("# in a string is no format") << "['#n' + <Name>]"
                                                    << "[,]"
                                                    << "#nWidget";
        QTest::newRow("HTML tags around") << "<b>Name:</b> [<Name>]"
                                          << "[,]"
                                          << "<b>Name:</b> Widget";
        QTest::newRow("line breaks") << "a\r\n[1+1]\r\nb"
                                     << "[,]"
                                     << "a\r\n2\r\nb";
        QTest::newRow("null shows empty") << "<[<Empty>]>"
                                          << "[,]"
                                          << "<>";
        QTest::newRow("date value") << "[<When>]"
                                    << "[,]"
                                    << "2024/3/5";
        QTest::newRow("quote in variable") << "[Quote]"
                                           << "[,]"
                                           << "It's";
    }
    void expand()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiters);
        QFETCH(QString, expected);
        ScriptEngine::TextOptions options;
        options.delimiters = delimiters;
        QString result;
        QVERIFY2(m_engine.expandText(text, options, &result),
                 qPrintable(m_engine.errors().join("\n")));
        QCOMPARE(result, expected);
        QVERIFY(m_engine.errors().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("unknown variable")
            << "A [<Nope>] B"
            << "A [<Nope>] B"
            << QStringList{"Memo1: error in expression \"<Nope>\" at position 1: unknown variable "
                           "\"Nope\""};
        QTest::newRow("one of two fails")
            << "[1 div 0] and [2]"
            << "[1 div 0] and 2"
            << QStringList{
                   "Memo1: error in expression \"1 div 0\" at position 3: division by zero"};
        QTest::newRow("both fail, both reported")
            << "[Foo()][<Items.\"X\">]"
            << "[Foo()][<Items.\"X\">]"
            << QStringList{"Memo1: error in expression \"Foo()\" at position 1: unknown function "
                           "\"Foo\"",
                           "Memo1: error in expression \"<Items.\"X\">\" at position 1: unknown "
                           "field \"X\" of data source \"Items\""};
        QTest::newRow("syntax error")
            << "[1 +* 2]"
            << "[1 +* 2]"
            << QStringList{"Memo1: error in expression \"1 +* 2\" at position 4: unexpected '*'"};
    }
    void failures()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QStringList, errors);
        ScriptEngine::TextOptions options;
        options.where = "Memo1";
        QString result;
        QVERIFY(!m_engine.expandText(text, options, &result));
        QCOMPARE(result, expected);
        QCOMPARE(m_engine.errors(), errors);
    }

    // A format that cannot be applied prints the value unformatted and warns once; an
    // expression that fails stays an error.
    void formatsThatCannotApply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("displayFormat");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("warnedFormat");
        QTest::newRow("inline format that does not fit") << "[5 #n%s %s]"
                                                         << ""
                                                         << "5"
                                                         << "%s %s";
        QTest::newRow("unknown directive") << "[<Price>]"
                                           << "%2.2q"
                                           << "12.5"
                                           << "%2.2q";
        QTest::newRow("decimal comma before the precision") << "[<Price>]"
                                                            << "%2,2f"
                                                            << "12.50"
                                                            << "";
        QTest::newRow("decimal comma with an index") << "[<Price>]"
                                                     << "%0:8,3f"
                                                     << "  12.500"
                                                     << "";
    }
    void formatsThatCannotApply()
    {
        QFETCH(QString, text);
        QFETCH(QString, displayFormat);
        QFETCH(QString, expected);
        QFETCH(QString, warnedFormat);
        ScriptEngine::TextOptions options;
        options.where = "Memo1";
        if (!displayFormat.isEmpty()) {
            options.displayFormat.kind = DisplayFormat::Kind::Numeric;
            options.displayFormat.formatStr = displayFormat;
        }
        m_engine.clearWarnings();
        QString result;
        QVERIFY(m_engine.expandText(text, options, &result));
        QVERIFY(m_engine.expandText(text, options, &result));
        QCOMPARE(result, expected);
        QVERIFY(m_engine.errors().isEmpty());
        if (warnedFormat.isEmpty()) {
            QVERIFY(m_engine.warnings().isEmpty());
        } else {
            QCOMPARE(m_engine.warnings().size(), 1);
            QVERIFY2(m_engine.warnings()[0].startsWith("Memo1: ") &&
                         m_engine.warnings()[0].contains('"' + warnedFormat + '"'),
                     qPrintable(m_engine.warnings()[0]));
        }
    }

    void displayFormatAndHideZeros_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("hideZeros");
        QTest::addColumn<QString>("expected");
        QTest::newRow("format on every expression") << "[<Price>] / [Items.\"Qty\"]"
                                                    << "fkNumeric"
                                                    << "%2.2f" << false << "12.50 / 3.00";
        QTest::newRow("inline format wins") << "[<Price>] / [<Price> #n0]"
                                            << "fkNumeric"
                                            << "%2.2f" << false << "12.50 / 13";
        QTest::newRow("text values untouched") << "[<Name>]: [<Price>]"
                                               << "fkNumeric"
                                               << "#,##0.0" << false << "Widget: 12.5";
        QTest::newRow("hide zeros") << "[0]|[1]|[0.0]|['0']|[Items.\"Zero\"]"
                                    << "fkText"
                                    << "" << true << "|1||0|";
        QTest::newRow("hide zeros with a numeric format") << "[0]|['0']|[2]"
                                                          << "fkNumeric"
                                                          << "%2.2f" << true << "||2.00";
        QTest::newRow("zeros shown") << "[0]|[0.0]"
                                     << "fkNumeric"
                                     << "0.00" << false << "0.00|0.00";
        QTest::newRow("date format") << "[<When>]"
                                     << "fkDateTime"
                                     << "yyyy-mm-dd" << false << "2024-03-05";
    }
    void displayFormatAndHideZeros()
    {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(bool, hideZeros);
        QFETCH(QString, expected);
        ScriptEngine::TextOptions options;
        options.displayFormat.kind = DisplayFormat::kindFromName(kind);
        options.displayFormat.formatStr = format;
        options.hideZeros = hideZeros;
        QString result;
        QVERIFY2(m_engine.expandText(text, options, &result),
                 qPrintable(m_engine.errors().join("\n")));
        QCOMPARE(result, expected);
    }

    // Formats as "kind:format strings", one per expression; "" leaves the memo's format.
    void formatsByExpression_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QString>("expected");
        // The memo's own format is fkNumeric "%2.2f".
        QTest::newRow("each expression its own, the rest the memo's")
            << "[<Price>] [<When>] [Items.\"Qty\"]"
            << QStringList{"fkNumeric:#,##0.0", "fkDateTime:dd.mm.yyyy"} << "12.5 05.03.2024 3.00";
        QTest::newRow("empty entry takes the memo's")
            << "[<Price>] [<Price>]" << QStringList{"", "fkNumeric:0.000"} << "12.50 12.500";
        QTest::newRow("inline format wins over the list")
            << "[<Price> #n0.000] [<Price>]" << QStringList{"fkNumeric:#,##0.0", "fkNumeric:0.0"}
            << "12.500 12.5";
        QTest::newRow("text entry shows the plain value")
            << "[<Price>]/[<Price>]" << QStringList{"fkText:"} << "12.5/12.50";
        QTest::newRow("brackets in quotes and plain text are no expressions")
            << "a ['[x]'] b [<Price>] [<Name>]"
            << QStringList{"", "fkNumeric:0.0", "fkNumeric:0.00"} << "a [x] b 12.5 Widget";
        QTest::newRow("boolean per expression")
            << "[<Flag> = 'True'] [1 > 2]" << QStringList{"fkBoolean:no,yes", "fkBoolean:N,Y"}
            << "yes N";
    }
    void formatsByExpression()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, formats);
        QFETCH(QString, expected);
        ScriptEngine::TextOptions options;
        options.displayFormat.kind = DisplayFormat::Kind::Numeric;
        options.displayFormat.formatStr = "%2.2f";
        for (const QString& entry : formats) {
            if (entry.isEmpty()) {
                options.formats << std::nullopt;
                continue;
            }
            DisplayFormat format;
            format.kind = DisplayFormat::kindFromName(entry.section(':', 0, 0));
            format.formatStr = entry.section(':', 1);
            options.formats << format;
        }
        QString result;
        QVERIFY2(m_engine.expandText(text, options, &result),
                 qPrintable(m_engine.errors().join("\n")));
        QCOMPARE(result, expected);
    }

    void engineDecimalSeparator()
    {
        ScriptEngine engine;
        FormatSettings settings;
        settings.decimalSeparator = ',';
        settings.thousandSeparator = '.';
        engine.setFormatSettings(settings);
        ScriptEngine::TextOptions options;
        QString result;
        QVERIFY(engine.expandText("[1.5] [FormatFloat('#,##0.00', 1234.5)] [StrToFloat('2,5') * 2]",
                                  options, &result));
        QCOMPARE(result, QString("1,5 1.234,50 5"));
    }

    // Megabyte texts are split in one sweep; each of these took hours when a scan restarted
    // at every '<' or '['.
    void longTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("segments");
        QTest::addColumn<bool>("firstIsExpression");
        QTest::newRow("angle brackets in one expression")
            << "[" + QString("<a ").repeated(350000) + "]" << 1 << true;
        QTest::newRow("opening delimiters only") << QString(1 << 20, '[') << 1 << false;
        QTest::newRow("many expressions") << QString("[x]").repeated(350000) << 350000 << true;
        QTest::newRow("one open quote") << "['" + QString(1 << 20, 'x') << 1 << false;
    }

    void longTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, segments);
        QFETCH(bool, firstIsExpression);
        const QList<TemplateScanner::Segment> split = TemplateScanner::split(text, "[,]");
        QCOMPARE(split.size(), segments);
        QCOMPARE(split.first().isExpression, firstIsExpression);
    }

    void errorListIsBounded()
    {
        ScriptEngine engine;
        ScriptEngine::TextOptions options;
        QString result;
        for (int i = 0; i < 3000; ++i)
            QVERIFY(!engine.expandText(QString("[<Missing%1>]").arg(i), options, &result));
        QVERIFY(!engine.errors().isEmpty());
        QVERIFY(engine.errors().size() <= 1000);
        // the same failure again for the next record is not listed twice in a row
        engine.clearErrors();
        QVERIFY(!engine.expandText("[<Missing>]", options, &result));
        QVERIFY(!engine.expandText("[<Missing>]", options, &result));
        QCOMPARE(engine.errors().size(), 1);
    }

    // Every memo text and barcode expression of the real label formats evaluates.
    void realFormats_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(FERROVANE_SHARED_FIXTURES "/fr3"));
        const QStringList files = dir.entryList({"*.fr3"}, QDir::Files, QDir::Name);
        if (files.isEmpty())
            QSKIP("no shared fr3 fixtures");
        for (const QString& f : files)
            QTest::newRow(qPrintable(f)) << dir.filePath(f);
    }
    void realFormats()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        AnyFieldContext context;
        ScriptEngine engine;
        engine.setContext(&context);
        QXmlStreamReader xml(&file);
        QString delimiters = "[,]";
        int expressions = 0;
        int depth = 0;
        // Some formats carry text after the root element; stop at its end.
        while (!xml.atEnd() && !xml.hasError()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && --depth == 0)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            ++depth;
            const auto attrs = xml.attributes();
            if (attrs.hasAttribute("ExpressionDelimiters"))
                delimiters = attrs.value("ExpressionDelimiters").toString();
            const QString type = xml.name().toString();
            if (type == "TfrxMemoView") {
                ScriptEngine::TextOptions options;
                options.delimiters = delimiters;
                options.where = attrs.value("Name").toString();
                options.displayFormat.kind =
                    DisplayFormat::kindFromName(attrs.value("DisplayFormat.Kind").toString());
                options.displayFormat.formatStr = attrs.value("DisplayFormat.FormatStr").toString();
                const QString sep = attrs.value("DisplayFormat.DecimalSeparator").toString();
                if (!sep.isEmpty())
                    options.displayFormat.decimalSeparator = sep.at(0);
                QString result;
                const QString text = attrs.value("Text").toString();
                QVERIFY2(engine.expandText(text, options, &result),
                         qPrintable(engine.errors().join("\n")));
                if (text.contains('['))
                    ++expressions;
                QVERIFY2(!result.contains("[") || text.count('[') != text.count(']'),
                         qPrintable(result));
            } else if (type.startsWith("Tfrx") && type.contains("Barcode") &&
                       !attrs.value("Expression").isEmpty()) {
                ScriptValue value;
                QString error;
                QVERIFY2(engine.evaluate(attrs.value("Expression").toString(), &value, &error),
                         qPrintable(error));
                QVERIFY(!value.toString().isEmpty());
                ++expressions;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(expressions > 0);
        QVERIFY(engine.errors().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScriptTemplates)
#include "tst_scripttemplates.moc"
