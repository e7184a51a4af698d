#include "common/PinyinInitials.h"
#include "common/TUApp.h"
#include "common/ui/InputDialog.h"
#include "common/ui/TUAppUi.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>
#include <memory>

class TestAppSupport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxRecorder> m_recorder;

    // Runs action on the input box once it is up.
    static void whenInputBoxShows(std::function<void(InputDialog*)> action)
    {
        QTimer::singleShot(0, [action] {
            auto* dialog = qobject_cast<InputDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                whenInputBoxShows(action); // not up yet
                return;
            }
            action(dialog);
        });
    }

private slots:
    void init() { m_recorder = std::make_unique<MessageBoxRecorder>(); }
    void cleanup()
    {
        m_recorder.reset();
        TUAppUi::SetInputBoxAnswerer(nullptr);
    }

    void getBarCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<TPluType>("type");
        QTest::addColumn<QString>("barCode");
        QTest::newRow("weight") << "123" << TPluType::weight << "2100000001231";
        QTest::newRow("common, trimmed") << " 123 " << TPluType::common << "2000000001234";
        QTest::newRow("reduce") << "123" << TPluType::reduce << "2200000001238";
        QTest::newRow("packet") << "123" << TPluType::packet << "2300000001235";
        QTest::newRow("12 characters keep the last 10")
            << "123456789012" << TPluType::common << "2034567890123";
        QTest::newRow("10 characters") << "0000000000" << TPluType::common << "2000000000008";
        QTest::newRow("13 characters unchanged")
            << " 1234567890123 " << TPluType::weight << "1234567890123";
        QTest::newRow("13 non-digits unchanged")
            << "ABCDEFGHIJKLM" << TPluType::weight << "ABCDEFGHIJKLM";
        QTest::newRow("empty") << "  " << TPluType::weight << "";
    }

    void getBarCode()
    {
        QFETCH(QString, code);
        QFETCH(TPluType, type);
        QFETCH(QString, barCode);
        QString error;
        QCOMPARE(UApp.GetBarCode(code, type, &error), barCode);
        QVERIFY(error.isEmpty());
        if (barCode.startsWith(QLatin1Char('2')))
            QVERIFY(UApp.ValidBarCode(barCode));
        if (type == TPluType::common)
            QCOMPARE(UApp.BarCode(code), barCode);
    }

    void getBarCodeRefusesNonDigits()
    {
        QString error;
        QCOMPARE(UApp.GetBarCode(QStringLiteral("12a"), TPluType::common, &error), QString());
        QVERIFY(error.contains(QStringLiteral("12a")));
        QCOMPARE(UApp.BarCode(QStringLiteral("１２３")), QString()); // full-width digits
    }

    void validBarCode_data()
    {
        QTest::addColumn<QString>("barCode");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("EAN-13") << "4006381333931" << true;
        QTest::newRow("EAN-13 wrong") << "4006381333932" << false;
        QTest::newRow("EAN-8") << "96385074" << true;
        QTest::newRow("EAN-8 wrong") << "96385075" << false;
        QTest::newRow("UPC-A") << "036000291452" << true;
        QTest::newRow("UPC-A wrong") << "036000291453" << false;
        // Other lengths are weighed like EAN-13.
        QTest::newRow("EAN-13 weights at length 5") << "12348" << true;
        QTest::newRow("EAN-8 weights do not count at length 5") << "12342" << false;
        QTest::newRow("one zero") << "0" << true;
        QTest::newRow("letters") << "40063813339A1" << false;
        QTest::newRow("letter last") << "400638133393X" << false;
    }

    void validBarCode()
    {
        QFETCH(QString, barCode);
        QFETCH(bool, valid);
        QCOMPARE(UApp.ValidBarCode(barCode), valid);
    }

    // The check digit the barcode drawer verifies EAN-8 data with: weights from the right.
    void gs1CheckDigit_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("check");
        QTest::newRow("EAN-8") << "9638507" << 4;
        QTest::newRow("UPC-A") << "03600029145" << 2;
        QTest::newRow("EAN-13") << "400638133393" << 1;
        QTest::newRow("letter") << "96385A7" << -1;
    }

    void gs1CheckDigit()
    {
        QFETCH(QString, digits);
        QFETCH(int, check);
        QCOMPARE(RetailBarCode::gs1CheckDigit(digits), check);
    }

    void validSpecAndValue_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two") << "30*20" << true;
        QTest::newRow("three mixed") << "30x20X10" << true;
        QTest::newRow("full-width star") << "30＊20" << true;
        QTest::newRow("blanks around") << "  30*20 " << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("one number") << "30" << false;
        QTest::newRow("four numbers") << "1*2*3*4" << false;
        QTest::newRow("trailing separator") << "30*" << false;
        QTest::newRow("leading separator") << "*20" << false;
        QTest::newRow("blank inside") << "30 * 20" << false;
        QTest::newRow("zero") << "0*20" << false;
        QTest::newRow("negative") << "-3*20" << false;
        QTest::newRow("decimal") << "30.5*20" << false;
        QTest::newRow("ten digits") << "1234567890*1" << false;
        QTest::newRow("other separator") << "30/20" << false;
    }

    void validSpecAndValue()
    {
        QFETCH(QString, size);
        QFETCH(bool, valid);
        QCOMPARE(UApp.ValidSpec(size), valid);
        QCOMPARE(UApp.ValidValue(size), !size.contains(QLatin1Char('-')));
    }

    void taxPrices_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        QTest::newRow("WJPrice exact") << "WJPrice" << 113.0 << 13 << 2 << 100.0;
        QTest::newRow("WJPrice rounded") << "WJPrice" << 10.0 << 13 << 2 << 8.85;
        QTest::newRow("WJPrice 4 decimals") << "WJPrice" << 10.0 << 13 << 4 << 8.8496;
        QTest::newRow("HJPrice") << "HJPrice" << 8.85 << 13 << 2 << 10.0;
        QTest::newRow("HJPrice half up") << "HJPrice" << 1.005 << 0 << 2 << 1.01;
        QTest::newRow("HJPrice negative half") << "HJPrice" << -1.005 << 0 << 2 << -1.01;
        QTest::newRow("WJTotal") << "WJTotal" << 100.0 << 17 << 2 << 85.47;
        QTest::newRow("HJTotal") << "HJTotal" << 85.47 << 17 << 2 << 100.0;
    }

    void taxPrices()
    {
        QFETCH(QString, op);
        QFETCH(double, amount);
        QFETCH(int, rate);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        double result = 0;
        if (op == QLatin1String("WJPrice"))
            result = UApp.GetWJPrice(amount, rate, decimals);
        else if (op == QLatin1String("HJPrice"))
            result = UApp.GetHJPrice(amount, rate, decimals);
        else if (op == QLatin1String("WJTotal"))
            result = UApp.GetWJTotal(amount, rate);
        else
            result = UApp.GetHJTotal(amount, rate);
        QCOMPARE(result, expected);
    }

    void validJPrice_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("count");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("valid");
        QTest::newRow("thirds") << 10.0 << 3.0 << 3.33 << 2 << true;
        QTest::newRow("thirds wrong") << 10.0 << 3.0 << 3.34 << 2 << false;
        QTest::newRow("unrounded price") << 10.0 << 3.0 << 3.333 << 2 << false;
        QTest::newRow("negative") << -10.0 << 3.0 << -3.33 << 2 << true;
        QTest::newRow("half away") << 0.05 << 2.0 << 0.03 << 2 << true;
        QTest::newRow("count zero") << 10.0 << 0.0 << 0.0 << 2 << false;
    }

    void validJPrice()
    {
        QFETCH(double, total);
        QFETCH(double, count);
        QFETCH(double, price);
        QFETCH(int, decimals);
        QFETCH(bool, valid);
        QCOMPARE(UApp.ValidJPrice(total, count, price, decimals), valid);
    }

    void datesAndTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("time");
        QTest::newRow("leap day") << "2024-02-29" << true << false;
        QTest::newRow("no leap day") << "2023-02-29" << false << false;
        QTest::newRow("slashes short") << "2024/3/5" << true << false;
        QTest::newRow("month 13") << "2024-13-01" << false << false;
        QTest::newRow("mixed separators") << "2024-03/05" << false << false;
        QTest::newRow("time") << "23:59:59" << false << true;
        QTest::newRow("short time") << "7:05" << false << true;
        QTest::newRow("milliseconds") << "12:30:15.250" << false << true;
        QTest::newRow("hour 24") << "24:00" << false << false;
        QTest::newRow("minute 60") << "12:60" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("words") << "tomorrow" << false << false;
    }

    void datesAndTimes()
    {
        QFETCH(QString, text);
        QFETCH(bool, date);
        QFETCH(bool, time);
        QCOMPARE(UApp.DateIsValid(text), date);
        QCOMPARE(UApp.TimeIsValid(text), time);
    }

    void chineseMN_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("words") << "中文ABC"
                               << "zwABC";
        QTest::newRow("first of level one") << "啊爱"
                                            << "aa";
        QTest::newRow("last of level one") << "座"
                                           << "z";
        QTest::newRow("level two gives nothing") << "亍"
                                                 << "";
        QTest::newRow("symbols give nothing") << "，、"
                                              << "";
        QTest::newRow("GBK outside GB2312 passes") << "丂"
                                                   << "丂";
        QTest::newRow("outside GBK passes") << "a\U0001F600b"
                                            << "a\U0001F600b";
        QTest::newRow("sentence") << "标签打印 2024"
                                  << "bqdy 2024";
    }

    void chineseMN()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(UApp.ChineseMN(text), initials);
    }

    void pinyinRangeEdges_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("letter");
        QTest::newRow("below") << 1600 << "";
        const QList<QPair<int, QString>> edges{
            {1601, "a"}, {1636, "a"}, {1637, "b"}, {2786, "h"}, {2787, "j"}, {3105, "j"},
            {3106, "k"}, {3634, "m"}, {3723, "o"}, {3729, "o"}, {3730, "p"}, {4085, "r"},
            {4557, "t"}, {4558, "w"}, {4924, "x"}, {4925, "y"}, {5248, "y"}, {5589, "z"}};
        for (const auto& [number, letter] : edges)
            QTest::addRow("%d", number) << number << letter;
        QTest::newRow("above") << 5590 << "";
    }

    void pinyinRangeEdges()
    {
        QFETCH(int, number);
        QFETCH(QString, letter);
        const QChar c = PinyinInitials::letterFor(number);
        QCOMPARE(c.isNull() ? QString() : QString(c), letter);
    }

    void flagsAndMonths()
    {
        QCOMPARE(UApp.YesOrNo(true), QStringLiteral("1"));
        QCOMPARE(UApp.YesOrNo(false), QStringLiteral("0"));
        QVERIFY(UApp.TrueOrFalse(QStringLiteral("1")));
        for (const char* off : {"0", "", " 1", "true", "01", "2"})
            QVERIFY2(!UApp.TrueOrFalse(QString::fromLatin1(off)), off);

        QStringList items{QStringLiteral("old")};
        UApp.AddMonthItems(items);
        QCOMPARE(items.size(), 12);
        QCOMPARE(items.first(), QStringLiteral("一月"));
        QCOMPARE(items.at(9), QStringLiteral("十月"));
        QCOMPARE(items.last(), QStringLiteral("十二月"));
    }

    void byteArrayListStream()
    {
        QBuffer stream;
        QVERIFY(stream.open(QIODevice::ReadWrite));
        stream.write(QByteArray(64, 'z')); // old content is replaced
        const QList<QByteArray> items{QByteArray("ab"), QByteArray(), QByteArray("中")};
        QVERIFY(UApp.VariantArrayToStream(items, stream));
        QCOMPARE(stream.pos(), 0);
        QCOMPARE(stream.data().toHex(), QByteArray("02000000"
                                                   "020000006162"
                                                   "00000000"
                                                   "03000000e4b8ad"));
        QList<QByteArray> back;
        QVERIFY(UApp.StreamToVariantArray(stream, back));
        QCOMPARE(back, items);
        QCOMPARE(stream.pos(), 0);

        QVERIFY(UApp.VariantArrayToStream({}, stream));
        QCOMPARE(stream.data(), QByteArray("\xFF\xFF\xFF\xFF"));
        QVERIFY(UApp.StreamToVariantArray(stream, back));
        QVERIFY(back.isEmpty());
    }

    void brokenByteArrayListStreams_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("short count") << QByteArray("0100");
        QTest::newRow("count below -1") << QByteArray("feffffff");
        QTest::newRow("elements missing") << QByteArray("01000000"
                                                        "0100000061");
        QTest::newRow("negative length") << QByteArray("00000000"
                                                       "ffffffff");
        QTest::newRow("length past end") << QByteArray("00000000"
                                                       "0500000061");
        QTest::newRow("huge length") << QByteArray("00000000"
                                                   "ffffff7f61");
        QTest::newRow("huge count") << QByteArray("ffffff7f"
                                                  "00000000");
    }

    void brokenByteArrayListStreams()
    {
        QFETCH(QByteArray, hex);
        QBuffer stream;
        stream.setData(QByteArray::fromHex(hex));
        QVERIFY(stream.open(QIODevice::ReadOnly));
        QList<QByteArray> items{QByteArray("kept")};
        QString error;
        QVERIFY(!UApp.StreamToVariantArray(stream, items, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(items, QList<QByteArray>{QByteArray("kept")});
    }

    void variantStreams()
    {
        QBuffer stream;
        stream.setData("a much longer old content");
        QVERIFY(stream.open(QIODevice::ReadWrite));
        stream.seek(5);
        UApp.VariantToStream(QByteArray("new"), stream);
        QCOMPARE(stream.data(), QByteArray("new"));
        QCOMPARE(stream.pos(), 0);
        QVERIFY(stream.isWritable());
        stream.seek(2);
        QCOMPARE(UApp.StreamToVariant(stream), QByteArray("new"));
        QCOMPARE(stream.pos(), 0);

        QBuffer truncating;
        QVERIFY(truncating.open(QIODevice::WriteOnly | QIODevice::Truncate));
        UApp.VariantToStream(QByteArray("kept"), truncating);
        QCOMPARE(truncating.data(), QByteArray("kept"));

        QBuffer closed;
        UApp.VariantToStream(QByteArray("x"), closed);
        QCOMPARE(UApp.StreamToVariant(closed), QByteArray("x"));
    }

    void inputBoxAnswerer()
    {
        QList<InputBoxRequest> seen;
        std::optional<QString> answer = QStringLiteral("typed");
        TUAppUi::SetInputBoxAnswerer([&](const InputBoxRequest& r) {
            seen.append(r);
            return answer;
        });
        QCOMPARE(TUAppUi::InputBox(QStringLiteral("标题"), QStringLiteral("提示"),
                                   QStringLiteral("默认")),
                 QStringLiteral("typed"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().caption, QStringLiteral("标题"));
        QCOMPARE(seen.first().prompt, QStringLiteral("提示"));
        QCOMPARE(seen.first().defaultText, QStringLiteral("默认"));
        answer.reset();
        QCOMPARE(TUAppUi::InputBox(QStringLiteral("c"), QStringLiteral("p"), QString()),
                 QStringLiteral("X"));
    }

    void inputBoxFromEnvironment()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("boxes.txt"));
        qputenv("FERROVANE_TEST_MSGBOX", QFile::encodeName(log));
        const QString result = TUAppUi::InputBox(
            QStringLiteral("标题"), QStringLiteral("两行\n提示"), QStringLiteral("默认"));
        qunsetenv("FERROVANE_TEST_MSGBOX");
        QCOMPARE(result, QStringLiteral("默认"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("InputBox\t标题\t两行\\n提示\n"));
    }

    void inputBoxDialog()
    {
        QString problems;
        whenInputBoxShows([&problems](InputDialog* dialog) {
            auto check = [&problems](bool ok, const char* what) {
                if (!ok)
                    problems += QLatin1String(what) + QLatin1Char(';');
            };
            check(dialog->windowTitle() == QStringLiteral("输入"), "caption");
            check(dialog->size() == QSize(300, 110), "size");
            check(dialog->font().pointSize() == 9, "font size");
            check(dialog->font().families().value(0) == QStringLiteral("宋体"), "font");
            const auto* label = dialog->findChild<QLabel*>();
            check(label && label->wordWrap() && label->pos() == QPoint(8, 8), "prompt");
            check(label && label->text() == QStringLiteral("请输入数量："), "prompt text");
            QLineEdit* edit = dialog->edit();
            check(edit->maxLength() == 255 && edit->width() == 280, "edit");
            check(edit->y() == label->geometry().bottom() + 1 + 5, "edit below prompt");
            check(edit->text() == QStringLiteral("12") &&
                      edit->selectedText() == QStringLiteral("12"),
                  "default selected");
            QPushButton* ok = dialog->okButton();
            QPushButton* cancel = dialog->cancelButton();
            check(ok->text() == QStringLiteral("确定(&O)") && ok->isDefault(), "ok");
            check(ok->geometry() == QRect(128, edit->geometry().bottom() + 1 + 10, 75, 25),
                  "ok geometry");
            check(cancel->text() == QStringLiteral("取消(&C)") && cancel->x() == 213 &&
                      cancel->size() == QSize(75, 25),
                  "cancel");
            QTest::keyClicks(edit, QStringLiteral("34"));
            ok->click();
        });
        const QString result = TUAppUi::InputBox(
            QStringLiteral("输入"), QStringLiteral("请输入数量："), QStringLiteral("12"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QCOMPARE(result, QStringLiteral("34")); // typing replaced the selected default
    }

    void inputBoxCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("defaultText");
        QTest::newRow("cancel button") << "cancel"
                                       << "abc";
        QTest::newRow("cancel, empty default") << "cancel"
                                               << "";
        QTest::newRow("escape") << "escape"
                                << "abc";
        QTest::newRow("window closed") << "close"
                                       << "abc";
    }

    void inputBoxCancelled()
    {
        QFETCH(QString, how);
        QFETCH(QString, defaultText);
        whenInputBoxShows([how](InputDialog* dialog) {
            if (how == QLatin1String("cancel"))
                dialog->cancelButton()->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        });
        QCOMPARE(TUAppUi::InputBox(QStringLiteral("c"), QStringLiteral("p"), defaultText),
                 QStringLiteral("X"));
    }

    void pagesAndForms()
    {
        QTabWidget tabs;
        for (int i = 0; i < 3; ++i)
            tabs.addTab(new QWidget, QString::number(i));
        QList<int> seen;
        for (int i = 0; i < 4; ++i) {
            TUAppUi::SetNextPage(&tabs);
            seen.append(tabs.currentIndex());
        }
        QCOMPARE(seen, QList<int>({1, 2, 0, 1}));
        QTabWidget empty;
        TUAppUi::SetNextPage(&empty);
        TUAppUi::SetNextPage(nullptr);

        QWidget form;
        form.resize(200, 100);
        TUAppUi::ShowFormStyle(&form, TUAppUi::fsStayOnTop, TUAppUi::wsMaximized,
                               TUAppUi::poScreenCenter);
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(form.windowState(), Qt::WindowMaximized);
        TUAppUi::ShowFormStyle(&form, TUAppUi::fsNormal, TUAppUi::wsNormal,
                               TUAppUi::poScreenCenter);
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(form.windowState(), Qt::WindowNoState);
        const QRect screen = form.screen()->availableGeometry();
        QCOMPARE(form.pos(), screen.center() - form.rect().center());
        form.move(3, 4);
        TUAppUi::ShowFormStyle(&form, TUAppUi::fsMDIChild, TUAppUi::wsMinimized,
                               TUAppUi::poDesigned);
        QCOMPARE(form.pos(), QPoint(3, 4));
        QCOMPARE(form.windowState(), Qt::WindowMinimized);
    }

    void openDll()
    {
        QLibrary handle;
        QFunctionPointer proc = nullptr;
        const QString zlib = QStringLiteral("libz.so.1");
        QVERIFY(TUAppUi::OpenDLL(zlib, handle, QStringLiteral("zlibVersion"), proc));
        QVERIFY(proc);
        QVERIFY(handle.isLoaded());
        // A loaded handle is used as it is, whatever name is passed.
        QFunctionPointer second = nullptr;
        QVERIFY(
            TUAppUi::OpenDLL(QStringLiteral("ignored"), handle, QStringLiteral("crc32"), second));
        QVERIFY(second);
        QVERIFY(m_recorder->boxes().isEmpty());

        QVERIFY(!TUAppUi::OpenDLL(zlib, handle, QStringLiteral("no_such_function"), proc));
        QVERIFY(!handle.isLoaded());
        QCOMPARE(m_recorder->boxes().size(), 1);
        QCOMPARE(m_recorder->boxes().last().text,
                 QStringLiteral("无法从 libz.so.1 中获取函数 no_such_function 。"));
        QCOMPARE(m_recorder->boxes().last().flags, quint16(0x10));

        QLibrary missing;
        const QString name = QStringLiteral("/nonexistent/libNoSuch.so");
        QVERIFY(!TUAppUi::OpenDLL(name, missing, QStringLiteral("f"), proc));
        QCOMPARE(m_recorder->boxes().size(), 2);
        QCOMPARE(m_recorder->boxes().last().text,
                 QStringLiteral("文件 /nonexistent/libNoSuch.so 打开失败。"));
    }

    void guid()
    {
        const QString a = UApp.UGetGUID();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                              "[0-9A-F]{12}\\}$"))
                .match(a)
                .hasMatch(),
            qPrintable(a));
        QVERIFY(a != UApp.UGetGUID());
    }
};

QTEST_MAIN(TestAppSupport)
#include "tst_appsupport.moc"
