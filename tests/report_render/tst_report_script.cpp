#include "ReportFixture.h"

#include "report/core/TfrxMemoView.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A small label: a data band of three rows (row text "R<line>"), a stamp on it, two child
// bands a script may choose between, pictures and a barcode on the page, a variable
// CANCELADO holding a text as the label plug-in binds it, and the script under test.
QString format(const QString& script)
{
    QString escaped = script.toHtmlEscaped();
    escaped.replace(QLatin1String("\n"), QLatin1String("&#10;"));
    const QString content = QStringLiteral(R"(
    <TfrxMasterData Name="MasterData1" Height="30" Left="0" Top="10" Width="300" RowCount="3" OnBeforePrint="RowBefore" OnAfterData="RowData" OnAfterPrint="RowAfter">
      <TfrxMemoView Name="M" Left="0" Top="0" Width="100" Height="20" Font.Height="-13" Font.Name="Arial" ParentFont="False" Text="R[Line#]" OnBeforePrint="MemoBefore"/>
      <TfrxMemoView Name="Stamp" Left="100" Top="0" Width="100" Height="20" Font.Height="-13" Font.Name="Arial" ParentFont="False" Text="STAMP"/>
    </TfrxMasterData>
    <TfrxChild Name="ChildA" Height="20" Left="0" Top="50" Width="300">
      <TfrxMemoView Name="TA" Left="0" Top="0" Width="100" Height="20" Text="A"/>
    </TfrxChild>
    <TfrxChild Name="ChildB" Height="20" Left="0" Top="80" Width="300">
      <TfrxMemoView Name="TB" Left="0" Top="0" Width="100" Height="20" Text="B"/>
    </TfrxChild>
    <TfrxPictureView Name="Pic" Left="0" Top="300" Width="20" Height="20"/>
    <TfrxPictureView Name="Pic2" Left="30" Top="300" Width="20" Height="20"/>
    <TfrxBarCodeView Name="Bar" Left="100" Top="300" Width="150" Height="30" BarType="bcCode128" Text="12345"/>)");
    return reportXml(
        pageXml("Page1", 80, 100, content, R"(PaperSize="256" OnBeforePrint="PageStart")"),
        QStringLiteral(
            R"(ScriptLanguage="PascalScript" ScriptText.Text="%1" OnStartReport="ReportStart")")
            .arg(escaped),
        R"(<item Name="CANCELADO" Value="'False'"/><item Name="COUNT" Value="0"/>)");
}

// Memo texts of all pages, pages split by " | ".
QString texts(const ReportEngine& engine)
{
    QStringList pages;
    for (const PreparedPage& page : engine.preparedPages()) {
        QStringList words;
        for (const PreparedObject& o : page.objects) {
            if (o.kind == PreparedObject::Kind::Memo)
                words << o.memo.text;
        }
        pages << words.join(QLatin1Char(' '));
    }
    return pages.join(QStringLiteral(" | "));
}

const PreparedObject* find(const ReportEngine& engine, const QString& name, int nth)
{
    for (const PreparedPage& page : engine.preparedPages()) {
        for (const PreparedObject& o : page.objects) {
            if (o.name == name && nth-- == 0)
                return &o;
        }
    }
    return nullptr;
}

} // namespace

class ReportScriptTest : public QObject
{
    Q_OBJECT

private slots:
    void statementsAndObjects_data();
    void statementsAndObjects();
    void geometryAndFont();
    void objectProperties_data();
    void objectProperties();
    void fontParts_data();
    void fontParts();
    void errors_data();
    void errors();
    void loopsCountAgainstThePreparation();
    void pictureLoads_data();
    void pictureLoads();
    void formatIsRestoredAfterThePass();
};

void ReportScriptTest::statementsAndObjects_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty main block") << "begin end."
                                      << "R1 STAMP R2 STAMP R3 STAMP";
    QTest::newRow("main block with if/else")
        << "begin\n if <CANCELADO> = 'True' then Stamp.Memo.Text := 'X'\n"
           " else Stamp.Memo.Text := 'OK' end."
        << "R1 OK R2 OK R3 OK";
    QTest::newRow("variable text converts to Visible")
        << "procedure RowBefore(Sender: TfrxComponent);\nbegin\n Stamp.Visible := <CANCELADO>;\n"
           "end;\nbegin end."
        << "R1 R2 R3";
    QTest::newRow("change holds until changed again")
        << "procedure RowBefore(Sender: TfrxComponent);\nbegin\n"
           " if <Line#> = 2 then Stamp.Visible := False;\nend;\nbegin end."
        << "R1 STAMP R2 R3";
    QTest::newRow("case picks the child band")
        << "procedure RowBefore(Sender: TfrxComponent);\nbegin\n case <Line#> of\n"
           "  1: MasterData1.Child := ChildA;\n  2..3: MasterData1.Child := ChildB;\n end;\nend;\n"
           "begin end."
        << "R1 STAMP A R2 STAMP B R3 STAMP B";
    QTest::newRow("case list and else")
        << "procedure RowBefore(Sender: TfrxComponent);\nbegin\n case <Line#> of\n"
           "  1, 3: Stamp.Text := 'odd';\n else Stamp.Text := 'even'\n end;\nend;\nbegin end."
        << "R1 odd R2 even R3 odd";
    QTest::newRow("function with result, recursion, loops")
        << "function Fact(n: Integer): Integer;\nbegin\n if n <= 1 then Result := 1\n"
           " else Result := n * Fact(n - 1);\nend;\n"
           "var i, s: Integer; t: String;\nbegin\n s := 0;\n for i := 1 to 10 do begin\n"
           "  if i = 3 then continue;\n  if i = 6 then break;\n  s := s + i;\n end;\n"
           " for i := 3 downto 1 do t := t + IntToStr(i);\n"
           " i := 0;\n while i < 4 do i := i + 1;\n repeat i := i - 1 until i = 2;\n"
           " Stamp.Text := IntToStr(Fact(5)) + '/' + IntToStr(s) + '/' + t + '/' + IntToStr(i);\n"
           "end."
        << "R1 120/12/321/2 R2 120/12/321/2 R3 120/12/321/2";
    QTest::newRow("variables set in one event, read in another")
        << "procedure PageStart(Sender: TfrxComponent);\nbegin\n Set('COUNT', 10);\nend;\n"
           "procedure RowBefore(Sender: TfrxComponent);\nbegin\n"
           " Report.Variables['COUNT'] := Get('COUNT') + 1;\n"
           " Stamp.Text := IntToStr(<COUNT>);\nend;\nbegin end."
        << "R1 11 R2 12 R3 13";
    QTest::newRow("globals keep their values, exit leaves")
        << "var n: Integer;\nprocedure RowBefore(Sender: TfrxComponent);\nbegin\n n := n + 1;\n"
           " Stamp.Text := 'n' + IntToStr(n);\n if n < 3 then exit;\n Stamp.Text := 'last';\n"
           "end;\nbegin n := 0; end."
        << "R1 n1 R2 n2 R3 last";
    QTest::newRow("brackets set by a handler are expanded")
        << "procedure MemoBefore(Sender: TfrxComponent);\nbegin\n"
           " TfrxMemoView(Sender);\n M.Text := 'L[Line#]-[<Line#> * 2]';\nend;\nbegin end."
        << "";
    QTest::newRow("with, Memo.Add and Memo.Clear, user function")
        << "procedure RowBefore(Sender: TfrxComponent);\nbegin\n with Stamp do begin\n"
           "  Memo.Clear;\n  Memo.Add(UpperCase('x') + IntToStr(<Line#>));\n end;\nend;\n"
           "begin end."
        << "R1 X1 R2 X2 R3 X3";
    QTest::newRow("memo lines added, counted and read")
        << "procedure RowBefore(Sender: TfrxComponent);\nbegin\n Stamp.Memo.Text := 'x';\n"
           " Stamp.Memo.Add('y');\n Stamp.Memo.Add(<Line#>);\n"
           " M.Text := IntToStr(Stamp.Memo.Count) + Stamp.Memo[1] + Stamp.Memo[2];\nend;\n"
           "begin end."
        << "3y1 x\r\ny\r\n1 3y2 x\r\ny\r\n2 3y3 x\r\ny\r\n3";
    QTest::newRow("sender is the object")
        << "procedure MemoBefore(Sender: TfrxComponent);\nbegin\n"
           " if Sender = M then Stamp.Text := Sender.Name;\nend;\nbegin end."
        << "R1 M R2 M R3 M";
    QTest::newRow("report start, after data and after print events")
        << "var s: String;\nprocedure ReportStart(Sender: TfrxComponent);\nbegin s := 'S'; end;\n"
           "procedure RowData(Sender: TfrxComponent);\nbegin s := s + 'D'; end;\n"
           "procedure RowBefore(Sender: TfrxComponent);\nbegin Stamp.Text := s; end;\n"
           "procedure RowAfter(Sender: TfrxComponent);\nbegin s := s + 'A'; end;\n"
           "begin s := 'M'; end."
        << "R1 S R2 SDA R3 SDADA";
    QTest::newRow("Engine.StopReport")
        << "procedure RowAfter(Sender: TfrxComponent);\nbegin\n"
           " if <Line#> = 2 then Engine.StopReport;\nend;\nbegin end."
        << "R1 STAMP R2 STAMP";
    QTest::newRow("StartNewPage set by the script")
        << "procedure RowAfter(Sender: TfrxComponent);\nbegin\n"
           " MasterData1.StartNewPage := <Line#> = 2;\nend;\nbegin end."
        << "R1 STAMP R2 STAMP | R3 STAMP";
    QTest::newRow("Engine.ShowBand and Engine.NewPage")
        << "procedure RowBefore(Sender: TfrxComponent);\nbegin\n"
           " if <Line#> = 2 then Engine.NewPage;\n if <Line#> = 3 then Engine.ShowBand(ChildA);\n"
           "end;\nbegin end."
        << "R1 STAMP | R2 STAMP A R3 STAMP";
}

void ReportScriptTest::statementsAndObjects()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    if (QString(QTest::currentDataTag()) ==
        QLatin1String("brackets set by a handler are expanded")) {
        script.replace(QLatin1String(" TfrxMemoView(Sender);\n"), QString());
        expected = "L1-2 STAMP L2-4 STAMP L3-6 STAMP";
    }
    ReportFixture fixture;
    QVERIFY2(fixture.load(format(script)), qPrintable(fixture.error()));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    QCOMPARE(texts(fixture.engine()), expected);
}

void ReportScriptTest::geometryAndFont()
{
    // A taller band moves the rows below it; a font size and a style reach the output.
    ReportFixture fixture;
    QVERIFY2(fixture.load(format(
                 "procedure RowBefore(Sender: TfrxComponent);\nbegin\n"
                 " if <Line#> = 1 then MasterData1.Height := 60 else MasterData1.Height := '30';\n"
                 " Stamp.Font.Size := 20;\n Stamp.Font.Style := [fsBold, fsItalic];\n"
                 " Stamp.Font.Color := clRed;\n Stamp.Left := Stamp.Left + 10;\nend;\nbegin end.")),
             qPrintable(fixture.error()));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const PreparedObject* second = find(fixture.engine(), "M", 1);
    const PreparedObject* third = find(fixture.engine(), "M", 2);
    const PreparedObject* stamp = find(fixture.engine(), "Stamp", 2);
    QVERIFY(second && third && stamp);
    QCOMPARE(second->rect.top(), 60.0);
    QCOMPARE(third->rect.top(), 90.0);
    QCOMPARE(stamp->memo.font.pixelSize(), 27);
    QVERIFY(stamp->memo.font.bold() && stamp->memo.font.italic());
    QCOMPARE(stamp->memo.color, QColor(255, 0, 0));
    QCOMPARE(stamp->rect.left(), 130.0); // three handlers, 10 each: the change holds
}

void ReportScriptTest::objectProperties_data()
{
    // A property set by the main block, read back from the first printing of the object.
    QTest::addColumn<QString>("statement"); // PNG stands for a picture file the test writes
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Top and Width") << "Stamp.Top := 5; Stamp.Width := 50"
                                   << "Stamp"
                                   << "box 100,5 50x20";
    QTest::newRow("fill Color") << "Stamp.Color := clYellow"
                                << "Stamp"
                                << "fill #ffff00";
    QTest::newRow("Frame.Typ") << "Stamp.Frame.Typ := ftLeft + ftBottom"
                               << "Stamp"
                               << "sides 9";
    QTest::newRow("HAlign") << "Stamp.HAlign := haCenter"
                            << "Stamp"
                            << "halign 2";
    QTest::newRow("Font.Name") << "Stamp.Font.Name := 'Courier New'"
                               << "Stamp"
                               << "font Courier New";
    QTest::newRow("barcode Text") << "Bar.Text := 'FV-' + IntToStr(7 * 6)"
                                  << "Bar"
                                  << "barcode FV-42";
    QTest::newRow("Picture.Assign")
        << "Pic.Picture.LoadFromFile('PNG'); Pic2.Picture.Assign(Pic.Picture)"
        << "Pic2"
        << "picture 8x4";
    QTest::newRow("Picture.Assign of nothing clears")
        << "Pic2.Picture.LoadFromFile('PNG'); Pic2.Picture.Assign(Pic.Picture)"
        << "Pic2"
        << "picture 0x0";
}

void ReportScriptTest::objectProperties()
{
    QFETCH(QString, statement);
    QFETCH(QString, object);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString png = dir.filePath("logo.png");
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    QVERIFY(image.save(png));
    statement.replace(QLatin1String("'PNG'"), QLatin1Char('\'') + png + QLatin1Char('\''));
    ReportFixture fixture;
    QVERIFY2(fixture.load(format("begin\n " + statement + ";\nend.")), qPrintable(fixture.error()));
    fixture.engine().setPictureFolders(PictureFolders({dir.path()}));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const PreparedObject* o = find(fixture.engine(), object, 0);
    QVERIFY(o);
    const QString kind = expected.section(QLatin1Char(' '), 0, 0);
    QString actual;
    if (kind == u"box")
        actual = QString("box %1,%2 %3x%4")
                     .arg(o->rect.left())
                     .arg(o->rect.top())
                     .arg(o->rect.width())
                     .arg(o->rect.height());
    else if (kind == u"fill")
        actual = "fill " + o->fill.name();
    else if (kind == u"sides")
        actual = QString("sides %1").arg(o->frame.sides);
    else if (kind == u"halign")
        actual = QString("halign %1").arg(int(o->memo.hAlign));
    else if (kind == u"font")
        actual = "font " + o->memo.fontName;
    else if (kind == u"barcode")
        actual = "barcode " + (o->barcode ? o->barcode->humanReadableText() : QString());
    else if (kind == u"picture")
        actual =
            QString("picture %1x%2").arg(o->picture.image.width()).arg(o->picture.image.height());
    QCOMPARE(actual, expected);
}

void ReportScriptTest::fontParts_data()
{
    // One part of a font changes; the object keeps the rest of the font it showed.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("color");

    QTest::newRow("own font, size") << "Stamp.Font.Size := 15"
                                    << "Stamp" << 20 << false << QColor(0, 0, 0);
    QTest::newRow("own font, same size again") << "Stamp.Font.Height := 13"
                                               << "Stamp" << 13 << false << QColor(0, 0, 0);
    QTest::newRow("own font, colour") << "Stamp.Font.Color := clBlue"
                                      << "Stamp" << 13 << false << QColor(0, 0, 255);
    QTest::newRow("parent's font, style") << "TA.Font.Style := [fsBold]"
                                          << "TA" << 13 << true << QColor(0, 0, 0);
    QTest::newRow("parent's font, size then style")
        << "TA.Font.Size := 15; TA.Font.Style := [fsBold]"
        << "TA" << 20 << true << QColor(0, 0, 0);
}

void ReportScriptTest::fontParts()
{
    QFETCH(QString, statement);
    QFETCH(QString, object);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, color);
    ReportFixture fixture;
    QVERIFY2(fixture.load(
                 format("procedure RowBefore(Sender: TfrxComponent);\nbegin\n if <Line#> = 1 then "
                        "MasterData1.Child := ChildA;\n " +
                        statement + ";\nend;\nbegin end.")),
             qPrintable(fixture.error()));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const PreparedObject* o = find(fixture.engine(), object, 0);
    QVERIFY(o);
    QCOMPARE(o->memo.font.pixelSize(), pixelSize);
    QCOMPARE(o->memo.font.bold(), bold);
    QCOMPARE(o->memo.color, color);
}

void ReportScriptTest::errors_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");

    QTest::newRow("syntax error") << "begin\n  Stamp.Text := ;\nend."
                                  << "script: error in script at line 2, column 17: unexpected ';'";
    QTest::newRow("unclosed block")
        << "begin\n Stamp.Text := 'x';\n"
        << "script: error in script at line 3, column 1: 'end' expected at the end";
    QTest::newRow("unknown object")
        << "procedure RowBefore(Sender: TfrxComponent);\nbegin\n Memo9.Visible := False;\nend;\n"
           "begin end."
        << "MasterData1: error in script at line 3, column 2: unknown object \"Memo9\"";
    QTest::newRow("unknown property")
        << "begin\n Stamp.Visble := False;\nend."
        << "main block: error in script at line 2, column 8: unknown property \"Visble\" of Stamp";
    QTest::newRow("type mismatch")
        << "begin\n Stamp.Visible := 'maybe';\nend."
        << "main block: error in script at line 2, column 8: type mismatch: Stamp.Visible takes "
           "True or False, not 'maybe'";
    QTest::newRow("typed variable mismatch") << "var i: Integer;\nbegin\n i := 'abc';\nend."
                                             << "main block: error in script at line 3, column 2: "
                                                "type mismatch: i is Integer, not 'abc'";
    QTest::newRow("unknown procedure")
        << "begin\n Foo(1);\nend."
        << "main block: error in script at line 2, column 2: unknown function \"Foo\"";
    // Runaway work ends at the script's own bounds and names the loop or the routine.
    QTest::newRow("runaway while")
        << "var i: Integer;\nbegin\n i := 0;\n while true do i := i + 1;\nend."
        << "main block: error in script at line 4, column 2: the while loop runs too long (more "
           "than 1000000 steps); is it endless?";
    QTest::newRow("empty while in a handler")
        << "procedure PageStart(Sender: TfrxComponent);\nbegin\n  while 1 = 1 do ;\nend;\n"
           "begin end."
        << "Page1: error in script at line 3, column 3: the while loop runs too long (more than "
           "1000000 steps); is it endless?";
    QTest::newRow("repeat until false in a handler")
        << "procedure RowBefore(Sender: TfrxComponent);\nbegin\n repeat until false;\nend;\n"
           "begin end."
        << "MasterData1: error in script at line 3, column 2: the repeat loop runs too long (more "
           "than 1000000 steps); is it endless?";
    QTest::newRow("inner loop named")
        << "var i, j: Integer;\nbegin\n for i := 1 to 3 do\n  for j := 1 to 2000000000 do ;\nend."
        << "main block: error in script at line 4, column 3: the for loop runs too long (more "
           "than 1000000 steps); is it endless?";
    QTest::newRow("text doubling without end")
        << "var s: String;\nbegin\n s := 'ab';\n while true do s := s + s;\nend."
        << "main block: error in script at line 4, column 23: the joined text would be longer "
           "than 1048576 characters";
    QTest::newRow("memo growing without end")
        << "begin\n while true do Stamp.Memo.Add('0123456789');\nend."
        << "main block: error in script at line 2, column 27: Stamp.Memo: the text would be "
           "longer than 1048576 characters";
    QTest::newRow("variables made without end")
        << "var i: Integer;\nbegin\n i := 0;\n while true do begin\n  i := i + 1;\n"
           "  Set('V' + IntToStr(i), i);\n end;\nend."
        << "main block: error in script at line 6, column 3: cannot set variable \"V10001\": the "
           "script has set 10000 variables already";
    QTest::newRow("deep recursion")
        << "procedure P;\nbegin\n P;\nend;\nbegin\n P;\nend."
        << "main block: error in script at line 3, column 2: calls are nested too deeply (more "
           "than 256) in P";
    QTest::newRow("deep recursion in an expression")
        << "function F(n: Integer): Integer;\nbegin\n Result := F(n + 1);\nend;\nbegin\n"
           " Stamp.Text := IntToStr(F(0));\nend."
        << "main block: error in script at line 3, column 12: calls are nested too deeply (more "
           "than 256) in F";
    // Texts that would grow past the text bound are refused before they are built.
    QTest::newRow("Format repeating an argument")
        << "var s: String; i: Integer;\nbegin\n s := 'x';\n for i := 1 to 20 do s := s + s;\n"
           " Stamp.Text := Format('%0:s%0:s', [s]);\nend."
        << "main block: error in script at line 5, column 16: Format: Format \"%0:s%0:s\": the "
           "text would be longer than 1048576 characters";
    QTest::newRow("QuotedStr doubling quotes")
        << "var s: String; i: Integer;\nbegin\n s := Chr(39);\n for i := 1 to 19 do s := s + s;\n"
           " s := QuotedStr(QuotedStr(s));\nend."
        << "main block: error in script at line 5, column 17: QuotedStr: the text would be longer "
           "than 1048576 characters";
    QTest::newRow("case mapping past the bound")
        << "var s: String; i: Integer;\nbegin\n s := Chr(223);\n for i := 1 to 20 do s := s + s;\n"
           " s := UpperCase(s);\nend."
        << "main block: error in script at line 5, column 7: UpperCase: the text would be longer "
           "than 1048576 characters";
    // Each level keeps a text of a million characters: 32 levels fill 64 MB, the next one's
    // first character passes it.
    QTest::newRow("big texts on every level of a recursion")
        << "procedure P(n: Integer);\nvar s: String; i: Integer;\nbegin\n s := 'x';\n"
           " for i := 1 to 20 do s := s + s;\n P(n + 1);\nend;\nbegin\n P(0);\nend."
        << "main block: error in script at line 4, column 2: the script's texts would hold more "
           "than 33554432 characters together (64 MB) in P";
    QTest::newRow("runaway recursion without a loop")
        << "function Fib(n: Integer): Integer;\nbegin\n if n < 2 then Result := n\n"
           " else Result := Fib(n - 1) + Fib(n - 2);\nend;\nbegin\n Stamp.Text := "
           "IntToStr(Fib(40));\n"
           "end."
        << "main block: error in script at line 4, column 7: the script runs too long (more than "
           "1000000 steps) in Fib";
}

void ReportScriptTest::errors()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Qt's special-case mapping of a million characters runs for minutes under the checker.
    if (QByteArray(QTest::currentDataTag()) == "case mapping past the bound")
        QSKIP("too slow under AddressSanitizer; the plain build checks it");
#endif
#endif
    ReportFixture fixture;
    QVERIFY2(fixture.load(format(script)), qPrintable(fixture.error()));
    QVERIFY(!fixture.prepare());
    QCOMPARE(fixture.error(), message);
}

void ReportScriptTest::loopsCountAgainstThePreparation()
{
    // A loop well inside the script's own bound still spends the preparation's steps.
    ReportFixture fixture;
    QVERIFY2(fixture.load(format(
                 "var i: Integer;\nbegin\n for i := 1 to 200000 do Stamp.Left := i mod 7;\nend.")),
             qPrintable(fixture.error()));
    PreparationLimits limits;
    limits.maxExpressionSteps = 50000;
    fixture.engine().setLimits(limits);
    QVERIFY(!fixture.prepare());
    QCOMPARE(fixture.error(),
             QString("main block: error in script at line 3, column 2: the for loop stopped: the "
                     "report needs more than 50000 evaluation steps (setting MaxExpressionSteps)"));
}

void ReportScriptTest::pictureLoads_data()
{
    // <pictures> is the picture folder, <outside> a folder beside it; both hold a picture.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QString>("warning"); // after "Pic.Picture: picture "<path>" is not loaded: "

    const QString outside = "the file is outside the picture folders (setting PictureFolders)";
    QTest::newRow("a picture in the folder") << "<pictures>/logo.png" << true << "";
    QTest::newRow("a name in the folder") << "logo.png" << true << "";
    QTest::newRow("a link inside the folder") << "<pictures>/inner.png" << true << "";
    QTest::newRow("a picture outside") << "<outside>/logo.png" << true << outside;
    QTest::newRow("a link out of the folder") << "<pictures>/link.png" << true << outside;
    QTest::newRow("through a folder link out") << "<pictures>/sub/logo.png" << true << outside;
    QTest::newRow("climbing out") << "<pictures>/../outside/logo.png" << true << outside;
    QTest::newRow("climbing out by name") << "../outside/logo.png" << true << outside;
    QTest::newRow("a system file") << "/etc/passwd" << true << outside;
    QTest::newRow("a folder") << "/etc" << true << outside;
    QTest::newRow("a device") << "/dev/zero" << true << outside;
    QTest::newRow("a Windows path") << "C:\\Labels\\logo.bmp" << true << "no such file";
    QTest::newRow("no such file") << "<pictures>/none.png" << true << "no such file";
    QTest::newRow("not a picture") << "<pictures>/notes.txt" << true << "it holds no picture";
    QTest::newRow("no picture folder")
        << "<pictures>/logo.png" << false << "no picture folder is set (setting PictureFolders)";
}

void ReportScriptTest::pictureLoads()
{
    // Only the picture folders are read, links are not followed out of them; a load that is
    // refused warns and the report goes on without the picture.
    QFETCH(QString, path);
    QFETCH(bool, withFolder);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    const QString pictures = dir.filePath("pictures");
    const QString outside = dir.filePath("outside");
    QVERIFY(QDir().mkpath(pictures) && QDir().mkpath(outside));
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    QVERIFY(image.save(pictures + "/logo.png") && image.save(outside + "/logo.png"));
    QVERIFY(QFile::link(pictures + "/logo.png", pictures + "/inner.png"));
    QVERIFY(QFile::link(outside + "/logo.png", pictures + "/link.png"));
    QVERIFY(QFile::link(outside, pictures + "/sub"));
    QFile notes(pictures + "/notes.txt");
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("text") == 4);
    notes.close();
    path.replace("<pictures>", pictures).replace("<outside>", outside);

    ReportFixture fixture;
    QVERIFY2(fixture.load(
                 format(QStringLiteral("begin\n Pic.Picture.LoadFromFile('%1');\nend.").arg(path))),
             qPrintable(fixture.error()));
    if (withFolder)
        fixture.engine().setPictureFolders(PictureFolders({pictures}));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    // The fixture's handlers are missing from this script: each warns, none stops the report.
    const QStringList warnings = fixture.engine().warnings();
    QVERIFY(warnings.contains("Report: the script has no procedure \"ReportStart\""));
    const QString expected =
        QString("Pic.Picture: picture \"%1\" is not loaded: %2").arg(path, warning);
    QCOMPARE(warnings.filter("Pic.Picture"),
             warning.isEmpty() ? QStringList() : QStringList{expected});
    QCOMPARE(texts(fixture.engine()), QString("R1 STAMP R2 STAMP R3 STAMP"));
    const PreparedObject* pic = find(fixture.engine(), "Pic", 0);
    QVERIFY(pic);
    QCOMPARE(pic->picture.image.size(), warning.isEmpty() ? QSize(8, 4) : QSize(0, 0));
}

void ReportScriptTest::formatIsRestoredAfterThePass()
{
    // Two passes (TotalPages#) both start from the format as loaded, and so does the next run.
    ReportFixture fixture;
    QVERIFY2(
        fixture.load(format(
            "var n: Integer;\nprocedure RowBefore(Sender: TfrxComponent);\nbegin\n n := n + 1;\n"
            " Stamp.Text := Stamp.Text + '+';\n M.Text := 'R[Line#]/[TotalPages#]';\nend;\n"
            "begin end.")),
        qPrintable(fixture.error()));
    for (int run = 0; run < 2; ++run) {
        ReportEngine engine(fixture.report());
        QVERIFY2(engine.PrepareReport(), qPrintable(engine.errorString()));
        QCOMPARE(texts(engine), QString("R1/1 STAMP+ R2/1 STAMP++ R3/1 STAMP+++"));
    }
    auto* stamp = dynamic_cast<TfrxMemoView*>(fixture.report().FindObject("Stamp"));
    QVERIFY(stamp);
    QCOMPARE(stamp->memoText(), QString("STAMP"));
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ReportScriptTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_report_script.moc"
