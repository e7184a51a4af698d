// The settings dialog against settings files: loading, the IC-card rule, saving.
#include "common/IniFile.h"
#include "common/NarrowCodePage.h"
#include "common/TUSystem.h"
#include "common/ui/TUAppUi.h"
#include "host/TfrmSet.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestSetDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes; // answers boxes for the whole run
    std::unique_ptr<TfrmSet> m_dialog;

    QString iniPath() const { return m_dir.filePath(QStringLiteral("Ferrovane.ini")); }
    void writeIni(const QByteArray& text)
    {
        QFile::remove(iniPath());
        if (text.isNull())
            return;
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Settings files are in the narrow code page.
        file.write(NarrowCodePage::encode(QString::fromUtf8(text)));
    }
    QByteArray iniBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    template <class T> T* child(const char* name) const
    {
        return m_dialog->findChild<T*>(QLatin1String(name));
    }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }
    QCheckBox* check(const char* name) const { return child<QCheckBox>(name); }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    void open()
    {
        m_dialog->hide();
        m_dialog->show();
    }
    void pickCardType(int index)
    {
        combo("cbCardType")->setCurrentIndex(index);
        emit combo("cbCardType")->activated(index);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TUSystem::OverrideAppPathForTesting(m_dir.path());
    }

    void init()
    {
        m_boxes.clear();
        m_boxes.setAnswer(0);
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
        m_dialog = std::make_unique<TfrmSet>();
    }

    void cleanupTestCase()
    {
        m_dialog.reset();
        TUSystem::OverrideAppPathForTesting(QString());
    }

    void designState()
    {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("外设配置"));
        QCOMPARE(m_dialog->size(), QSize(362, 272));
        const auto* pages = child<QTabWidget>("pgc");
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->tabText(0), QStringLiteral("读/写卡设置"));
        QCOMPARE(pages->tabText(1), QStringLiteral("打印设置"));
        QCOMPARE(pages->tabText(2), QStringLiteral("扩展坞设置"));
        QVERIFY(!edit("edtport")->isEnabled());
        QVERIFY(edit("edtport")->isReadOnly());
        QCOMPARE(combo("cbBund")->currentText(), QStringLiteral("4-9600"));
        QCOMPARE(combo("cbMachine")->count(), 0);
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("ini");    // null: no file
        QTest::addColumn<QStringList>("shown"); // card type, model, port, baud
        QTest::addColumn<QStringList>("texts"); // edtDftbill, edtDftLbl, edturl, edtport
        QTest::addColumn<QString>("ticks");     // ckbillprinter, ckLblprinter, ckdemo

        const QStringList defaults{"0-磁卡", "10-GHC71X磁卡读写器", "1-COM1", "4-9600"};
        const QStringList empty{"", "", "", ""};
        QTest::newRow("missing file") << QByteArray() << defaults << empty << "000";
        QTest::newRow("budRate 4")
            << QByteArray("[CardSet]\nbudRate=4\n") << defaults << empty << "000";
        QTest::newRow("budRate 9600")
            << QByteArray("[CardSet]\nbudRate=9600\n") << defaults << empty << "000";
        QTest::newRow("budRate 6")
            << QByteArray("[CardSet]\nbudRate=6\n")
            << QStringList{"0-磁卡", "10-GHC71X磁卡读写器", "1-COM1", "6-115200"} << empty << "000";
        QTest::newRow("machineType 15")
            << QByteArray("[CardSet]\nmachineType=15\n") << defaults << empty << "000";
        QTest::newRow("machineType 0x10, port 3")
            << QByteArray("[cardset]\nMACHINETYPE=0x10\nport=3\n")
            << QStringList{"0-磁卡", "16-HD626高抗磁卡读写器", "3-COM3", "4-9600"} << empty
            << "000";
        QTest::newRow("cardType 1 with a model")
            << QByteArray("[CardSet]\ncardType=1\nmachineType=20\n")
            << QStringList{"1-IC卡", "20-353H金牌读写器", "1-COM1", "4-9600"} << empty << "000";
        QTest::newRow("print and dock pages")
            << QByteArray(
                   "[Setting]\r\nSelectPrinter=1\r\nPrinterName=票据机\r\nSelectLblPrinter=01\r\n"
                   "LblPrinterName=Zebra\r\nPrintDemoTxt=1\r\n[Update]\r\nWebUrl=http://erp/app/"
                   "\r\n"
                   "[LocalServer]\r\nPrintPort=19091\r\n")
            << defaults << QStringList{"票据机", "Zebra", "http://erp/app/", "19091"} << "101";
    }

    void loading()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, texts);
        QFETCH(QString, ticks);
        writeIni(ini);
        for (int opening = 0; opening < 2 && shown.first() == QLatin1String("0-磁卡"); ++opening) {
            open();
            QCOMPARE(combo("cbMachine")->count(), 10);
        }
        if (shown.first() != QLatin1String("0-磁卡"))
            open();
        QCOMPARE(child<QTabWidget>("pgc")->currentIndex(), 0);
        QCOMPARE((QStringList{combo("cbCardType")->currentText(), combo("cbMachine")->currentText(),
                              combo("cbPort")->currentText(), combo("cbBund")->currentText()}),
                 shown);
        QCOMPARE((QStringList{edit("edtDftbill")->text(), edit("edtDftLbl")->text(),
                              edit("edturl")->text(), edit("edtport")->text()}),
                 texts);
        const QString ticked = QString::number(check("ckbillprinter")->isChecked()) +
                               QString::number(check("ckLblprinter")->isChecked()) +
                               QString::number(check("ckdemo")->isChecked());
        QCOMPARE(ticked, ticks);
        QVERIFY(m_boxes.texts().isEmpty());
    }

    void icCardStoredOpensFilledThenRefuses()
    {
        const QByteArray ini("[CardSet]\r\ncardType=1\r\n");
        writeIni(ini);
        open();
        QCOMPARE(combo("cbCardType")->currentText(), QStringLiteral("1-IC卡"));
        QCOMPARE(combo("cbMachine")->count(), 10);
        open();
        QCOMPARE(m_boxes.texts(), QStringList{QStringLiteral("尚不支持IC卡")});
        QCOMPARE(combo("cbMachine")->count(), 0);
        child<QPushButton>("btnSave")->click();
        QCOMPARE(
            m_boxes.texts(),
            (QStringList{QStringLiteral("尚不支持IC卡"), QStringLiteral("确认修改配置信息吗？"),
                         QStringLiteral("未获取到读写卡配置信息，请重新选择试试。")}));
        QCOMPARE(iniBytes(), ini);
        QVERIFY(m_dialog->isVisible());
    }

    void pickingTheCardTypeReloads()
    {
        writeIni("[Setting]\r\nPrinterName=A\r\n");
        open();
        edit("edtDftbill")->setText(QStringLiteral("unsaved"));
        pickCardType(1);
        QCOMPARE(m_boxes.texts(), QStringList{QStringLiteral("尚不支持IC卡")});
        QCOMPARE(combo("cbMachine")->count(), 0);
        QCOMPARE(combo("cbPort")->currentIndex(), 0);
        pickCardType(0);
        QCOMPARE(combo("cbMachine")->count(), 10);
        // Loading put back what the file says.
        QCOMPARE(edit("edtDftbill")->text(), QStringLiteral("A"));
    }

    void closingKeepsTheFile()
    {
        writeIni("[Setting]\r\nSelectPrinter=0\r\n");
        open();
        check("ckbillprinter")->setChecked(true);
        child<QPushButton>("btnClose")->click();
        QVERIFY(!m_dialog->isVisible());
        open();
        QVERIFY(!check("ckbillprinter")->isChecked());
        QCOMPARE(iniBytes(), QByteArray("[Setting]\r\nSelectPrinter=0\r\n"));
    }

    void saving_data()
    {
        QTest::addColumn<bool>("billTicked");
        QTest::addColumn<bool>("lblTicked");
        QTest::addColumn<QString>("url");
        QTest::newRow("bill box only") << true << false << QStringLiteral("  http://erp/ \t");
        QTest::newRow("label box only") << false << true << QStringLiteral("http://erp/");
    }

    void saving()
    {
        QFETCH(bool, billTicked);
        QFETCH(bool, lblTicked);
        QFETCH(QString, url);
        const QByteArray before =
            "; kept as it is\r\n[Other]\r\nx = 1\r\n\r\n[Setting]\r\nPrinterName=old\r\n";
        writeIni(before);
        open();
        combo("cbMachine")->setCurrentIndex(2);
        combo("cbPort")->setCurrentIndex(6);
        combo("cbBund")->setCurrentIndex(5);
        check("ckbillprinter")->setChecked(billTicked);
        check("ckLblprinter")->setChecked(lblTicked);
        check("ckdemo")->setChecked(true);
        edit("edtDftbill")->setText(QStringLiteral(" 票据机 "));
        edit("edtDftLbl")->setText(QStringLiteral("\tZebra\r\n"));
        edit("edturl")->setText(url);
        child<QPushButton>("btnSave")->click();
        QCOMPARE(m_boxes.texts(), (QStringList{QStringLiteral("确认修改配置信息吗？"),
                                               QStringLiteral("配置信息保存成功")}));
        QVERIFY(!m_dialog->isVisible());

        const IniFile ini(iniPath());
        const QStringList expected{"0",
                                   "12",
                                   "7",
                                   "6",
                                   billTicked ? "1" : "0",
                                   "票据机",
                                   lblTicked ? "1" : "0",
                                   "Zebra",
                                   "http://erp/",
                                   "",
                                   "1"};
        const QList<QPair<QString, QString>> keys{{"CardSet", "cardType"},
                                                  {"CardSet", "machineType"},
                                                  {"CardSet", "port"},
                                                  {"CardSet", "budRate"},
                                                  {"Setting", "SelectPrinter"},
                                                  {"Setting", "PrinterName"},
                                                  {"Setting", "SelectLblPrinter"},
                                                  {"Setting", "LblPrinterName"},
                                                  {"Update", "WebUrl"},
                                                  {"LocalServer", "PrintPort"},
                                                  {"Setting", "PrintDemoTxt"}};
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(ini.readString(keys[i].first, keys[i].second, QStringLiteral("<missing>")),
                     expected[i]);
        // Nothing else changed: the comment and the other section stay byte for byte.
        const QByteArray after = iniBytes();
        QVERIFY(after.startsWith("; kept as it is\r\n[Other]\r\nx = 1\r\n\r\n[Setting]\r\n"));
        QCOMPARE(ini.readSectionKeys(QStringLiteral("Other")), QStringList{QStringLiteral("x")});
        QCOMPARE(ini.readSectionKeys(QStringLiteral("Setting")).size(), 5);
        QCOMPARE(ini.readSectionKeys(QStringLiteral("CardSet")).size(), 4);
    }

    void answeringNoWritesNothing()
    {
        writeIni(QByteArray());
        open();
        m_boxes.setAnswer(MsgResult::IDNO);
        child<QPushButton>("btnSave")->click();
        QCOMPARE(m_boxes.texts(), QStringList{QStringLiteral("确认修改配置信息吗？")});
        QVERIFY(!QFile::exists(iniPath()));
        QVERIFY(m_dialog->isVisible());
    }

    void readOnlyFileStopsAtTheFirstKey()
    {
        const QByteArray before("[CardSet]\r\ncardType=0\r\n");
        writeIni(before);
        QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::ReadGroup));
        open();
        child<QPushButton>("btnSave")->click();
        QCOMPARE(m_boxes.texts().size(), 2);
        QCOMPARE(m_boxes.texts().at(1), QStringLiteral("Unable to write to %1").arg(iniPath()));
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(iniBytes(), before);
    }
};

QTEST_MAIN(TestSetDialog)
#include "tst_setdialog.moc"
