#include "report/script/ScriptEngine.h"
#include "tests/report_script/FakeScriptContext.h"

#include <QTest>

#include <stdexcept>

using Type = ScriptValue::Type;
Q_DECLARE_METATYPE(ScriptValue::Type)

class TestScriptExpressions : public QObject
{
    Q_OBJECT

private:
    FakeScriptContext m_context;
    ScriptEngine m_engine;
    QStringList m_calls;

    void addRows()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("text");
    }

    void check(bool expectOk = true)
    {
        QFETCH(QString, expression);
        QFETCH(Type, type);
        QFETCH(QString, text);
        ScriptValue value;
        QString error;
        const bool ok = m_engine.evaluate(expression, &value, &error);
        QVERIFY2(ok == expectOk, qPrintable(error));
        QCOMPARE(value.type(), type);
        QCOMPARE(value.toString(), text);
    }

private slots:
    void initTestCase()
    {
        m_engine.setContext(&m_context);
        QVERIFY(m_engine.addFunction("function UpperNum(number:Real):String", "自定义函数",
                                     "人民币大写金额转换函数"));
        QVERIFY(m_engine.addFunction("function LoadImageToView(url,imageViewName: String):Boolean",
                                     "自定义函数", "图片"));
        QVERIFY(m_engine.addFunction("function NoValue: Integer"));
        QVERIFY(m_engine.addFunction("function Thrower(x: Integer): Integer"));
        m_engine.setUserFunctionHandler([this](const QString& name, const QList<ScriptValue>& args,
                                               ScriptValue* result, QString* error) {
            QStringList parts;
            for (const ScriptValue& a : args)
                parts << ScriptValue::typeName(a.type()) + ":" + a.toString();
            m_calls << name + "(" + parts.join(",") + ")";
            if (name.compare("UpperNum", Qt::CaseInsensitive) == 0) {
                if (args.at(0).toFloat() < 0) {
                    *error = "negative amount";
                    return false;
                }
                *result = ScriptValue::fromString("U" + args.at(0).toString());
            } else if (name.compare("LoadImageToView", Qt::CaseInsensitive) == 0) {
                *result = ScriptValue::fromBoolean(args.at(1).toString() == "Picture1");
            } else if (name.compare("Thrower", Qt::CaseInsensitive) == 0) {
                throw std::runtime_error("handler blew up");
            }
            return true; // any other name: no value
        });
    }

    void init()
    {
        m_engine.clearErrors();
        m_calls.clear();
    }

    void operators_data()
    {
        addRows();
        QTest::newRow("* before +") << "1 + 2 * 3" << Type::Integer << "7";
        QTest::newRow("parentheses") << "(1 + 2) * 3" << Type::Integer << "9";
        QTest::newRow("- is left-associative") << "2 - 3 - 4" << Type::Integer << "-5";
        QTest::newRow("mixed levels") << "2 + 3 * 4 - 10 div 3" << Type::Integer << "11";
        QTest::newRow("div truncates") << "-7 div 2" << Type::Integer << "-3";
        QTest::newRow("mod keeps sign") << "-7 mod 3" << Type::Integer << "-1";
        QTest::newRow("/ gives a float") << "7 / 2" << Type::Float << "3.5";
        QTest::newRow("/ exact") << "6 / 3" << Type::Float << "2";
        QTest::newRow("unary minus") << "-2 * 3" << Type::Integer << "-6";
        QTest::newRow("double minus") << "- -2" << Type::Integer << "2";
        QTest::newRow("float arithmetic") << "0.1 + 0.2" << Type::Float << "0.3";
        QTest::newRow("overflow becomes float")
            << "9223372036854775807 + 1" << Type::Float << "9.22337203685478E18";
        QTest::newRow("exponent literal") << "1.5e3" << Type::Float << "1500";
        QTest::newRow("hex literal") << "$FF" << Type::Integer << "255";
        QTest::newRow("string concat") << "'a' + 'b'" << Type::String << "ab";
        QTest::newRow("text + number joins") << "'Qty: ' + 5" << Type::String << "Qty: 5";
        QTest::newRow("numeric text + number adds") << "'1' + 2" << Type::Integer << "3";
        QTest::newRow("two numeric texts join") << "'1' + '2'" << Type::String << "12";
        QTest::newRow("quote doubled") << "'It''s'" << Type::String << "It's";
        QTest::newRow("char codes") << "'a'#65'b'" << Type::String << "aAb";
        QTest::newRow("null + number") << "Null + 1" << Type::Integer << "1";
        QTest::newRow("null + text") << "Null + 'a'" << Type::String << "a";
        QTest::newRow("relational loosest") << "1 + 2 * 3 = 7" << Type::Boolean << "True";
        QTest::newRow("<") << "1 < 2" << Type::Boolean << "True";
        QTest::newRow(">=") << "2 >= 3" << Type::Boolean << "False";
        QTest::newRow("<>") << "1 <> 1" << Type::Boolean << "False";
        QTest::newRow("int = float") << "2 = 2.0" << Type::Boolean << "True";
        QTest::newRow("numeric text = number") << "'10' = 10" << Type::Boolean << "True";
        QTest::newRow("texts compare") << "'abc' < 'abd'" << Type::Boolean << "True";
        QTest::newRow("texts case-sensitive") << "'a' = 'A'" << Type::Boolean << "False";
        QTest::newRow("and before or") << "True or False and False" << Type::Boolean << "True";
        QTest::newRow("comparisons in parens") << "(1 < 2) and (3 < 4)" << Type::Boolean << "True";
        QTest::newRow("not") << "not (1 > 2)" << Type::Boolean << "True";
        QTest::newRow("not binds tight") << "not 1 = 2" << Type::Boolean << "False";
        QTest::newRow("xor") << "True xor True" << Type::Boolean << "False";
        QTest::newRow("bitwise and") << "5 and 3" << Type::Integer << "1";
        QTest::newRow("bitwise or") << "5 or 2" << Type::Integer << "7";
        QTest::newRow("bitwise not") << "not 0" << Type::Integer << "-1";
        QTest::newRow("shl") << "1 shl 4" << Type::Integer << "16";
        QTest::newRow("date + days")
            << "EncodeDate(2024, 2, 28) + 1" << Type::DateTime << "2024/2/29";
        QTest::newRow("date - date")
            << "EncodeDate(2024, 3, 1) - EncodeDate(2024, 2, 1)" << Type::Float << "29";
        QTest::newRow("date compares with text")
            << "EncodeDate(2024, 3, 5) = '2024-03-05'" << Type::Boolean << "True";
        QTest::newRow("keywords any case") << "7 DIV 2 + 1 Mod 1" << Type::Integer << "3";
        QTest::newRow("comment") << "1 { one } + 2 // two" << Type::Integer << "3";
        QTest::newRow("brackets group") << "[1 + 2] * 2" << Type::Integer << "6";
    }
    void operators() { check(); }

    void functions_data()
    {
        addRows();
        QTest::newRow("IntToStr") << "IntToStr(-42)" << Type::String << "-42";
        QTest::newRow("IntToStr of numeric text") << "IntToStr('12')" << Type::String << "12";
        QTest::newRow("FloatToStr") << "FloatToStr(1.5)" << Type::String << "1.5";
        QTest::newRow("FloatToStr 15 digits")
            << "FloatToStr(1/3)" << Type::String << "0.333333333333333";
        QTest::newRow("FloatToStr whole") << "FloatToStr(100)" << Type::String << "100";
        QTest::newRow("FloatToStr large") << "FloatToStr(1e20)" << Type::String << "1E20";
        QTest::newRow("FloatToStr small") << "FloatToStr(0.000001)" << Type::String << "1E-6";
        QTest::newRow("FloatToStr 0.00001") << "FloatToStr(0.00001)" << Type::String << "0.00001";
        QTest::newRow("StrToInt trims") << "StrToInt(' 12 ')" << Type::Integer << "12";
        QTest::newRow("StrToInt hex") << "StrToInt('$FF')" << Type::Integer << "255";
        QTest::newRow("StrToIntDef") << "StrToIntDef('x', 5)" << Type::Integer << "5";
        QTest::newRow("StrToFloat") << "StrToFloat('2.50')" << Type::Float << "2.5";
        QTest::newRow("FormatFloat")
            << "FormatFloat('#,##0.00', 1234567.891)" << Type::String << "1,234,567.89";
        QTest::newRow("FormatDateTime")
            << "FormatDateTime('yyyy-mm-dd hh:nn:ss', EncodeDate(2024, 3, 5) + "
               "EncodeTime(14, 7, 9, 0))"
            << Type::String << "2024-03-05 14:07:09";
        QTest::newRow("FormatDateTime of text")
            << "FormatDateTime('dd.mm.yyyy', '2024-03-05')" << Type::String << "05.03.2024";
        QTest::newRow("Format list") << "Format('%d-%s', [5, 'x'])" << Type::String << "5-x";
        QTest::newRow("Format rounding") << "Format('%.2f', [2.675])" << Type::String << "2.68";
        QTest::newRow("Format width from the data is bounded")
            << "Length(Format('%*d|%.*d', [2000000000, 1, 2000000000, 2]))" << Type::Integer
            << "19999";
        QTest::newRow("Format widths")
            << "Format('%5d|%-5s|', [42, 'ab'])" << Type::String << "   42|ab   |";
        QTest::newRow("Format one value") << "Format('%.1f', 2)" << Type::String << "2.0";
        QTest::newRow("Copy") << "Copy('abcdef', 2, 3)" << Type::String << "bcd";
        QTest::newRow("Copy index 0") << "Copy('abc', 0, 2)" << Type::String << "ab";
        QTest::newRow("Copy past end") << "Copy('abc', 5, 1)" << Type::String << "";
        QTest::newRow("Copy long count") << "Copy('abc', 2, 100)" << Type::String << "bc";
        QTest::newRow("Copy negative count") << "Copy('abc', 1, -1)" << Type::String << "";
        QTest::newRow("Copy Chinese") << "Copy('中文字符', 2, 2)" << Type::String << "文字";
        QTest::newRow("Length") << "Length('中文')" << Type::Integer << "2";
        QTest::newRow("Length of number") << "Length(12345)" << Type::Integer << "5";
        QTest::newRow("Pos") << "Pos('c', 'abcabc')" << Type::Integer << "3";
        QTest::newRow("Pos missing") << "Pos('x', 'abc')" << Type::Integer << "0";
        QTest::newRow("Pos empty") << "Pos('', 'abc')" << Type::Integer << "0";
        QTest::newRow("Trim") << "Trim('  a b ' + #9)" << Type::String << "a b";
        QTest::newRow("TrimLeft") << "TrimLeft('  a ')" << Type::String << "a ";
        QTest::newRow("UpperCase") << "UpperCase('abc')" << Type::String << "ABC";
        QTest::newRow("LowerCase") << "LowerCase('ÀB')" << Type::String << "àb";
        QTest::newRow("IIF false") << "IIF(1 > 2, 'yes', 'no')" << Type::String << "no";
        QTest::newRow("IIF only runs its branch")
            << "IIF(True, 1, 1 div 0)" << Type::Integer << "1";
        QTest::newRow("IIF text condition") << "IIF(<Flag>, 'y', 'n')" << Type::String << "y";
        QTest::newRow("Round half even") << "Round(2.5)" << Type::Integer << "2";
        QTest::newRow("Round half even up") << "Round(3.5)" << Type::Integer << "4";
        QTest::newRow("Round negative") << "Round(-2.6)" << Type::Integer << "-3";
        QTest::newRow("Trunc") << "Trunc(-2.6)" << Type::Integer << "-2";
        QTest::newRow("Abs int") << "Abs(-3)" << Type::Integer << "3";
        QTest::newRow("Abs float") << "Abs(-2.5)" << Type::Float << "2.5";
        QTest::newRow("Max") << "Max(3, 7.5)" << Type::Float << "7.5";
        QTest::newRow("DateToStr")
            << "DateToStr(EncodeDate(2024, 3, 5))" << Type::String << "2024/3/5";
        QTest::newRow("TimeToStr")
            << "TimeToStr(EncodeTime(9, 5, 3, 0))" << Type::String << "9:05:03";
        QTest::newRow("StrToDate ISO") << "StrToDate('2024-03-05')" << Type::DateTime << "2024/3/5";
        QTest::newRow("StrToDate setting order")
            << "StrToDate('2024/3/5')" << Type::DateTime << "2024/3/5";
        QTest::newRow("StrToDateTime")
            << "StrToDateTime('2024-03-05 08:30:00')" << Type::DateTime << "2024/3/5 8:30:00";
        QTest::newRow("StrToTime pm")
            << "TimeToStr(StrToTime('2:15 PM'))" << Type::String << "14:15:00";
        QTest::newRow("DayOfWeek Sunday=1")
            << "DayOfWeek(EncodeDate(2024, 3, 3))" << Type::Integer << "1";
        QTest::newRow("Chr and Ord") << "Chr(65) + IntToStr(Ord('a'))" << Type::String << "A97";
        QTest::newRow("ValidInt") << "ValidInt('12x')" << Type::Boolean << "False";
        QTest::newRow("NameCase") << "NameCase('jOHN smith')" << Type::String << "John Smith";
        QTest::newRow("QuotedStr") << "QuotedStr('it''s')" << Type::String << "'it''s'";
        QTest::newRow("any letter case") << "inttostr(1) + UPPERCASE('a')" << Type::String << "1A";
    }
    void functions() { check(); }

    void clock()
    {
        ScriptValue date, now, bare;
        QVERIFY(m_engine.evaluate("Date()", &date));
        QVERIFY(m_engine.evaluate("Now", &now));
        QVERIFY(m_engine.evaluate("<Date>", &bare));
        QCOMPARE(date.type(), Type::DateTime);
        QCOMPARE(date.toQDateTime().date(), QDate::currentDate());
        QCOMPARE(date.toQDateTime().time(), QTime(0, 0));
        QCOMPARE(bare, date);
        QVERIFY(qAbs(now.toQDateTime().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void references_data()
    {
        addRows();
        QTest::newRow("<var> any case") << "<name>" << Type::String << "Widget";
        QTest::newRow("bare variable") << "Name + '!'" << Type::String << "Widget!";
        QTest::newRow("variable refers to variable") << "Total" << Type::Float << "25";
        QTest::newRow("empty variable is null") << "<Empty>" << Type::Null << "";
        QTest::newRow("variable with quote") << "Quote" << Type::String << "It's";
        QTest::newRow("variable with space") << "<My Var>" << Type::String << "spaced";
        QTest::newRow("variable with dot") << "<Dotted.Name>" << Type::String << "dot";
        QTest::newRow("<Source.\"Field\">") << "<Items.\"Name\">" << Type::String << "Bolt";
        QTest::newRow("Source.\"Field\"") << "Items.\"名称\"" << Type::String << "螺栓";
        QTest::newRow("<Source.Field>") << "<Items.Qty> * <Items.Price>" << Type::Float << "7.5";
        QTest::newRow("Source.Field") << "Items.Qty + 1" << Type::Integer << "4";
        QTest::newRow("field < field")
            << "<Items.Qty> < <Items.\"Price\">" << Type::Boolean << "False";
        QTest::newRow("Page#") << "<Page#> + 1" << Type::Integer << "4";
        QTest::newRow("bare Page#") << "Page# * TotalPages#" << Type::Integer << "30";
        QTest::newRow("Line#") << "[Line#]" << Type::Integer << "2";
        QTest::newRow("true constant") << "true" << Type::Boolean << "True";
    }
    void references() { check(); }

    void failures_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("message");
        QTest::newRow("incomplete") << "1 +"
                                    << "at position 4: unexpected end";
        QTest::newRow("bad argument")
            << "IntToStr('x')"
            << "at position 1: IntToStr: 'x' is not a valid integer value";
        QTest::newRow("division by zero") << "1 div 0"
                                          << "at position 3: division by zero";
        QTest::newRow("float division by zero") << "1 / 0"
                                                << "at position 3: division by zero";
        QTest::newRow("unknown function") << "2 * Foo(1)"
                                          << "at position 5: unknown function \"Foo\"";
        QTest::newRow("unknown variable") << "<Nope>"
                                          << "unknown variable \"Nope\"";
        QTest::newRow("unknown bare identifier") << "Nope + 1"
                                                 << "unknown variable \"Nope\"";
        QTest::newRow("unknown field") << "<Items.\"Nope\">"
                                       << "unknown field \"Nope\" of data source \"Items\"";
        QTest::newRow("unknown source") << "Other.\"x\""
                                        << "of data source \"Other\"";
        QTest::newRow("open string") << "'abc"
                                     << "at position 1: string is not closed";
        QTest::newRow("argument count") << "Copy('a', 1)"
                                        << "Copy needs 3 argument(s), not 2";
        QTest::newRow("open paren") << "((1)"
                                    << "')' expected at the end";
        QTest::newRow("two operands") << "1 2"
                                      << "at position 3: unexpected '2'";
        QTest::newRow("text minus number") << "'a' - 1"
                                           << "cannot apply '-' to 'a' and integer 1";
        QTest::newRow("open reference") << "<Items.\"Name\""
                                        << "'<' without its closing '>'";
        QTest::newRow("stray character") << "1 ? 2"
                                         << "unexpected character '?'";
        QTest::newRow("cycle") << "<A>"
                               << "refers to itself (a -> b -> a)";
        QTest::newRow("self reference") << "Self"
                                        << "refers to itself (self -> self)";
        QTest::newRow("bad variable text") << "<Bad> * 2"
                                           << "variable \"Bad\" = position 4";
        QTest::newRow("list outside Format") << "[1, 2]"
                                             << "only allowed as an argument of Format";
        QTest::newRow("IIF condition") << "IIF('x', 1, 2)"
                                       << "IIF needs a condition";
        QTest::newRow("StrToFloat") << "StrToFloat('1,5x')"
                                    << "not a valid floating point value";
        QTest::newRow("StrToDate") << "StrToDate('31/31/2024')"
                                   << "not a valid date";
        QTest::newRow("EncodeDate") << "EncodeDate(2023, 2, 29)"
                                    << "invalid date 2023-2-29";
        QTest::newRow("Format type") << "Format('%d', ['x'])"
                                     << "'x' is no integer";
        QTest::newRow("Format arguments") << "Format('%s %s', ['x'])"
                                          << "not enough arguments";
        QTest::newRow("nesting") << QString(5000, '(') + "1" + QString(5000, ')')
                                 << "nested too deeply";
        QTest::newRow("empty") << "  "
                               << "expression is empty";
    }
    void failures()
    {
        QFETCH(QString, expression);
        QFETCH(QString, message);
        ScriptValue value = ScriptValue::fromInteger(1);
        QString error;
        QVERIFY(!m_engine.evaluate(expression, &value, &error));
        QVERIFY(value.isNull());
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains("error in expression \"" + expression.left(40)), qPrintable(error));
        QCOMPARE(m_engine.errors(), QStringList{error});
    }

    void deepButAllowed()
    {
        // Long sums within bounds, and variables that each add depth, still evaluate.
        ScriptValue value;
        QString error;
        QVERIFY2(m_engine.evaluate("0" + QString("+1").repeated(1500), &value, &error),
                 qPrintable(error));
        QCOMPARE(value.toInteger(), 1500);
        FakeScriptContext deep;
        for (int i = 0; i < 30; ++i)
            deep.variables.insert(QString("V%1").arg(i),
                                  QString("<V%1> + 1").arg(i + 1) + QString("+0").repeated(150));
        deep.variables.insert("V30", "0");
        ScriptEngine engine;
        engine.setContext(&deep);
        QVERIFY2(engine.evaluate("<V0>", &value, &error), qPrintable(error));
        QCOMPARE(value.toInteger(), 30);
        for (int i = 30; i < 60; ++i)
            deep.variables.insert(QString("V%1").arg(i),
                                  QString("<V%1> + 1").arg(i + 1) + QString("+0").repeated(150));
        deep.variables.insert("V60", "0");
        QVERIFY(!engine.evaluate("<V0>", &value, &error));
        QVERIFY2(error.contains("expression is nested too deeply"), qPrintable(error.right(200)));
        deep.variables.insert("V60", "<V0>");
        QVERIFY(!engine.evaluate("<V0>", &value, &error));
        QVERIFY2(error.contains("refers to itself") || error.contains("too deeply"),
                 qPrintable(error.left(300)));
    }

    void evaluationBudget()
    {
        // Variables that each use the next one twice: exponential without a bound.
        FakeScriptContext fanOut;
        for (int i = 0; i < 60; ++i)
            fanOut.variables.insert(QString("V%1").arg(i), QString("<V%1> + <V%1>").arg(i + 1));
        fanOut.variables.insert("V60", "1");
        ScriptEngine engine;
        engine.setContext(&fanOut);
        ScriptValue value;
        QString error;
        QVERIFY(!engine.evaluate("<V0>", &value, &error));
        QVERIFY2(error.contains("more than 250000 evaluation steps"), qPrintable(error.left(300)));
        // Each evaluation gets its own share; a small fan-out still works afterwards.
        QVERIFY2(engine.evaluate("<V50>", &value, &error), qPrintable(error));
        QCOMPARE(value.toInteger(), 1024);

        // The job's steps run out across many small evaluations.
        ScriptEngine job;
        job.setBudget(ScriptBudget(100));
        int evaluations = 0;
        while (job.evaluate("1 + 2", &value, &error) && evaluations < 1000)
            ++evaluations;
        QCOMPARE(evaluations, 33);
        QVERIFY2(error.contains("more than 100 evaluation steps (setting MaxExpressionSteps)"),
                 qPrintable(error));

        // A deadline that has passed stops a long evaluation.
        ScriptBudget late;
        late.setDeadline(QDeadlineTimer(0), 7);
        engine.setBudget(late);
        QVERIFY(!engine.evaluate("<V48>", &value, &error));
        QVERIFY2(error.contains("took longer than 7 s"), qPrintable(error.left(300)));
    }

    void userFunctions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("call");
        QTest::newRow("argument converted to Real") << "UpperNum(5)" << true << "U5"
                                                    << "UpperNum(float:5)";
        QTest::newRow("numeric text to Real") << "UpperNum('1.25')" << true << "U1.25"
                                              << "UpperNum(float:1.25)";
        QTest::newRow("name as called, any case") << "UPPERNUM(1)" << true << "U1"
                                                  << "UPPERNUM(float:1)";
        QTest::newRow("two strings")
            << "LoadImageToView('http://127.0.0.1/a.png', 'Picture1')" << true << "True"
            << "LoadImageToView(string:http://127.0.0.1/a.png,string:Picture1)";
        QTest::newRow("no value") << "NoValue" << true << ""
                                  << "NoValue()";
        QTest::newRow("failure carries the reason")
            << "UpperNum(-1)" << false << "UpperNum: negative amount"
            << "UpperNum(float:-1)";
        QTest::newRow("exception caught") << "Thrower(1)" << false << "Thrower: handler blew up"
                                          << "Thrower(integer:1)";
        QTest::newRow("argument count")
            << "UpperNum(1, 2)" << false << "UpperNum needs 1 argument(s), not 2"
            << "";
        QTest::newRow("argument type")
            << "UpperNum('abc')" << false << "'abc' cannot be passed as Real"
            << "";
        QTest::newRow("not announced") << "LoadImageFromBase64('a', 'b')" << false
                                       << "unknown function \"LoadImageFromBase64\""
                                       << "";
    }
    void userFunctions()
    {
        QFETCH(QString, expression);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        QFETCH(QString, call);
        ScriptValue value;
        QString error;
        QCOMPARE(m_engine.evaluate(expression, &value, &error), ok);
        if (ok)
            QCOMPARE(value.toString(), result);
        else
            QVERIFY2(error.contains(result), qPrintable(error));
        QCOMPARE(m_calls, call.isEmpty() ? QStringList() : QStringList{call});
    }

    void declarations_data()
    {
        QTest::addColumn<QString>("declaration");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("result");
        QTest::newRow("plug-in style")
            << "function UpperNum(number:Real):String" << true << "UpperNum"
            << "number:Real"
            << "String";
        QTest::newRow("names share a type")
            << "function LoadImageToView(url,imageViewName: String):Boolean" << true
            << "LoadImageToView"
            << "url:String,imageViewName:String"
            << "Boolean";
        QTest::newRow("groups, const, default, semicolon")
            << "function F(const a, b: String; c: Integer = 0): Boolean;" << true << "F"
            << "a:String,b:String,c:Integer"
            << "Boolean";
        QTest::newRow("no parameters") << "function Today2: TDateTime" << true << "Today2"
                                       << ""
                                       << "TDateTime";
        QTest::newRow("procedure") << "procedure Beep" << true << "Beep"
                                   << ""
                                   << "";
        QTest::newRow("Chinese name") << "function 大写(x: Real): String" << true << "大写"
                                      << "x:Real"
                                      << "String";
        QTest::newRow("function without result") << "function F(x: Integer)" << false << ""
                                                 << ""
                                                 << "";
        QTest::newRow("no name") << "function (x: Integer): Integer" << false << ""
                                 << ""
                                 << "";
        QTest::newRow("not a declaration") << "UpperNum" << false << ""
                                           << ""
                                           << "";
    }
    void declarations()
    {
        QFETCH(QString, declaration);
        QFETCH(bool, ok);
        QFETCH(QString, name);
        QFETCH(QString, parameters);
        QFETCH(QString, result);
        UserFunctionList list;
        QString error;
        QCOMPARE(list.add(declaration, "cat", "desc", &error), ok);
        if (!ok) {
            QVERIFY(error.contains(declaration));
            QVERIFY(list.functions().isEmpty());
            return;
        }
        const UserFunctionList::Function* f = list.find(name.toUpper());
        QVERIFY(f);
        QStringList params;
        for (const auto& p : f->parameters)
            params << p.name + ":" + p.typeName;
        QCOMPARE(params.join(","), parameters);
        QCOMPARE(f->resultType, result);
        QCOMPARE(f->category, QString("cat"));
        QCOMPARE(f->description, QString("desc"));
    }

    void announcementsKeepOrderAndReplace()
    {
        ScriptEngine engine;
        QVERIFY(engine.addFunction("function B(x: Real): String", "自定义函数", "one"));
        QVERIFY(engine.addFunction("function A: Integer", "自定义函数", "two"));
        QVERIFY(engine.addFunction("function b(y: String): String", "other", "three"));
        QString error;
        QVERIFY(!engine.addFunction("function", "", "", &error));
        QVERIFY(!error.isEmpty());
        const auto& list = engine.userFunctions().functions();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).name, QString("b"));
        QCOMPARE(list.at(0).description, QString("three"));
        QCOMPARE(list.at(1).name, QString("A"));
    }

    void noContextAndNoHandler()
    {
        ScriptEngine engine;
        ScriptValue value;
        QString error;
        QVERIFY(!engine.evaluate("<Items.\"Name\">", &value, &error));
        QVERIFY(error.contains("unknown field"));
        QVERIFY(engine.addFunction("function F: Integer"));
        QVERIFY(!engine.evaluate("F + 1", &value, &error));
        QVERIFY2(error.contains("function F has no handler"), qPrintable(error));
        QVERIFY(engine.evaluate("Page#", &value, &error) == false);
        QCOMPARE(engine.errors().size(), 3);
        engine.clearErrors();
        QVERIFY(engine.errors().isEmpty());
    }

    void valuesFromVariants_data()
    {
        QTest::addColumn<QVariant>("variant");
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("invalid") << QVariant() << Type::Null << "";
        QTest::newRow("int") << QVariant(5) << Type::Integer << "5";
        QTest::newRow("double") << QVariant(2.25) << Type::Float << "2.25";
        QTest::newRow("bool") << QVariant(true) << Type::Boolean << "True";
        QTest::newRow("string") << QVariant("abc") << Type::String << "abc";
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << Type::DateTime << "2024/3/5";
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(1899, 12, 30), QTime(12, 0)))
                                   << Type::DateTime << "1899/12/30 12:00:00";
    }
    void valuesFromVariants()
    {
        QFETCH(QVariant, variant);
        QFETCH(Type, type);
        QFETCH(QString, text);
        const ScriptValue v = ScriptValue::fromVariant(variant);
        QCOMPARE(v.type(), type);
        QCOMPARE(v.toString(), text);
        if (type == Type::DateTime)
            QCOMPARE(v.toVariant().toDateTime().date(), variant.toDateTime().date());
    }

    void dateNumbers()
    {
        // The engine counts days from 1899-12-30 with the time as the fraction.
        QCOMPARE(ScriptValue::fromDate(QDate(1900, 1, 1)).toDateTime(), 2.0);
        QCOMPARE(ScriptValue::fromDateTime(QDateTime(QDate(2000, 1, 1), QTime(6, 0))).toDateTime(),
                 36526.25);
        QCOMPARE(ScriptValue::fromDateTime(36526.25).toQDateTime(),
                 QDateTime(QDate(2000, 1, 1), QTime(6, 0)));
    }
};

QTEST_GUILESS_MAIN(TestScriptExpressions)
#include "tst_scriptexpressions.moc"
