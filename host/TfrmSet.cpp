#include "host/TfrmSet.h"

#include "common/IniFile.h"
#include "common/Settings.h"
#include "common/TUString.h"
#include "common/TUSystem.h"
#include "common/TextTrim.h"
#include "common/ui/TUAppUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

const QStringList TfrmSet::Models = {
    QStringLiteral("10-GHC71X磁卡读写器"),   QStringLiteral("11-SJE300磁卡读写器"),
    QStringLiteral("12-LK607磁卡读写器"),    QStringLiteral("13-HCE300磁卡读写器"),
    QStringLiteral("14-GHC71X高抗磁读写器"), QStringLiteral("16-HD626高抗磁卡读写器"),
    QStringLiteral("17-DH605H高抗磁读写器"), QStringLiteral("18-YD606高抗磁卡读写器"),
    QStringLiteral("19-353H读写器"),         QStringLiteral("20-353H金牌读写器"),
};

struct TfrmSet::Stored
{
    QString cardType;
    int machineType = 999;
    int port = 1;
    int budRate = 9600;
    QString selectPrinter;
    QString printerName;
    QString selectLblPrinter;
    QString lblPrinterName;
    QString printDemoTxt;
    QString webUrl;
    QString printPort;
};

namespace {

// The dialog's own messages: plain boxes, OK only, no icon.
void say(const QString& text)
{
    TUAppUi::MsgDlg(text, MsgFlags::MB_OK);
}

QString codeOf(const QString& entry)
{
    return TUString::LeftString(entry, QStringLiteral("-"));
}

// The first entry whose code is value; -1 when none.
int indexOfCode(const QComboBox* box, int value)
{
    for (int i = 0; i < box->count(); ++i) {
        if (IniFile::parseInteger(codeOf(box->itemText(i)), -1) == value)
            return i;
    }
    return -1;
}

QComboBox* dropDown(const char* name, const QStringList& items, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setEditable(false);
    return box;
}

} // namespace

TfrmSet::TfrmSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSet"));
    setWindowTitle(QStringLiteral("外设配置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(362, 272);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pgc = new QTabWidget(this);
    m_pgc->setObjectName(QStringLiteral("pgc"));
    m_pgc->setDocumentMode(true);
    layout->addWidget(m_pgc, 1);

    m_tbsCard = new QWidget(m_pgc);
    m_tbsCard->setObjectName(QStringLiteral("tbsCard"));
    auto* card = new QFormLayout(m_tbsCard);
    m_cbCardType =
        dropDown("cbCardType", {QStringLiteral("0-磁卡"), QStringLiteral("1-IC卡")}, m_tbsCard);
    m_cbMachine = dropDown("cbMachine", {}, m_tbsCard);
    m_cbPort =
        dropDown("cbPort",
                 {QStringLiteral("1-COM1"), QStringLiteral("2-COM2"), QStringLiteral("3-COM3"),
                  QStringLiteral("4-COM4"), QStringLiteral("5-LPT1"), QStringLiteral("6-LPT2"),
                  QStringLiteral("7-USB1"), QStringLiteral("8-USB2")},
                 m_tbsCard);
    m_cbBund =
        dropDown("cbBund",
                 {QStringLiteral("1-1200"), QStringLiteral("2-2400"), QStringLiteral("3-4800"),
                  QStringLiteral("4-9600"), QStringLiteral("5-12000"), QStringLiteral("6-115200")},
                 m_tbsCard);
    m_cbBund->setCurrentIndex(3);
    card->addRow(QStringLiteral("卡类型："), m_cbCardType);
    card->addRow(QStringLiteral("读卡器型号："), m_cbMachine);
    card->addRow(QStringLiteral("端口："), m_cbPort);
    card->addRow(QStringLiteral("波特率："), m_cbBund);
    m_pgc->addTab(m_tbsCard, QStringLiteral("读/写卡设置"));

    auto* tbsPrint = new QWidget(m_pgc);
    tbsPrint->setObjectName(QStringLiteral("tbsPrint"));
    auto* print = new QVBoxLayout(tbsPrint);
    auto printerGroup = [tbsPrint, print](const QString& title, const char* checkName,
                                          const char* editName, QCheckBox** check,
                                          QLineEdit** edit) {
        auto* group = new QGroupBox(title, tbsPrint);
        auto* form = new QFormLayout(group);
        *check = new QCheckBox(QStringLiteral("打印时是否弹出打印机选择窗口"), group);
        (*check)->setObjectName(QLatin1String(checkName));
        *edit = new QLineEdit(group);
        (*edit)->setObjectName(QLatin1String(editName));
        form->addRow(*check);
        form->addRow(QStringLiteral("默认打印机："), *edit);
        print->addWidget(group);
    };
    printerGroup(QStringLiteral("单据打印设置"), "ckbillprinter", "edtDftbill", &m_ckbillprinter,
                 &m_edtDftbill);
    printerGroup(QStringLiteral("标签打印设置"), "ckLblprinter", "edtDftLbl", &m_ckLblprinter,
                 &m_edtDftLbl);
    m_pgc->addTab(tbsPrint, QStringLiteral("打印设置"));

    auto* tbsDock = new QWidget(m_pgc);
    tbsDock->setObjectName(QStringLiteral("tbsDock"));
    auto* dock = new QFormLayout(tbsDock);
    m_edturl = new QLineEdit(tbsDock);
    m_edturl->setObjectName(QStringLiteral("edturl"));
    m_edtport = new QLineEdit(QStringLiteral("19091"), tbsDock);
    m_edtport->setObjectName(QStringLiteral("edtport"));
    m_edtport->setReadOnly(true);
    m_edtport->setEnabled(false);
    m_ckdemo = new QCheckBox(QStringLiteral("调用参数记录本地日志"), tbsDock);
    m_ckdemo->setObjectName(QStringLiteral("ckdemo"));
    dock->addRow(QStringLiteral("更新地址："), m_edturl);
    dock->addRow(QStringLiteral("端口："), m_edtport);
    dock->addRow(m_ckdemo);
    for (const QString& line :
         {QStringLiteral("界面调用扩展坞时，扩展坞在执行操作之前先将调用内容记录"),
          QStringLiteral("到安装目录的Demo.txt文件中，一般在调试时使用，使用完毕"),
          QStringLiteral("后请关闭。")}) {
        auto* hint = new QLabel(line, tbsDock);
        hint->setStyleSheet(QStringLiteral("color: gray;"));
        dock->addRow(hint);
    }
    m_pgc->addTab(tbsDock, QStringLiteral("扩展坞设置"));

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(41);
    auto* buttons = new QHBoxLayout(bottom);
    buttons->addStretch(1);
    auto* btnSave = new QPushButton(QStringLiteral("保存"), bottom);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    auto* btnClose = new QPushButton(QStringLiteral("关闭"), bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addWidget(bottom);

    connect(btnSave, &QPushButton::clicked, this, &TfrmSet::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSet::btnCloseClick);
    // Only a pick by the user reloads; selections made by loading do not.
    connect(m_cbCardType, &QComboBox::activated, this, &TfrmSet::cbCardTypeChange);
}

QString TfrmSet::settingsFile() const
{
    return Settings::filePath();
}

void TfrmSet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_pgc->setCurrentWidget(m_tbsCard);
    LoadSettings();
}

void TfrmSet::cbCardTypeChange()
{
    LoadSettings();
}

void TfrmSet::LoadSettings()
{
    const Settings settings(settingsFile());
    Stored stored;
    stored.cardType = settings.text(Settings::CardType);
    stored.machineType = settings.integer(Settings::CardMachineType);
    stored.port = settings.integer(Settings::CardPort);
    stored.budRate = settings.integer(Settings::CardBaudRate);
    stored.selectPrinter = settings.text(Settings::SelectPrinter);
    stored.printerName = settings.text(Settings::PrinterName);
    stored.selectLblPrinter = settings.text(Settings::SelectLblPrinter);
    stored.lblPrinterName = settings.text(Settings::LblPrinterName);
    stored.printDemoTxt = settings.text(Settings::PrintDemoTxt);
    stored.webUrl = settings.text(Settings::WebUrl);
    stored.printPort = settings.text(Settings::PrintPort);
    LoadCardPage(stored);
    LoadPrintPage(stored);
    LoadDockPage(stored);
}

void TfrmSet::LoadCardPage(const Stored& stored)
{
    if (m_cbCardType->currentIndex() != 0) {
        say(QStringLiteral("尚不支持IC卡"));
        m_cbMachine->clear();
        return;
    }
    m_cbMachine->clear();
    m_cbMachine->addItems(Models);
    m_cbCardType->setCurrentIndex(0);
    m_cbMachine->setCurrentIndex(0);
    m_cbPort->setCurrentIndex(0);
    m_cbBund->setCurrentIndex(3);
    if (stored.cardType == QLatin1String("1"))
        m_cbCardType->setCurrentIndex(1);
    for (auto [box, value] :
         {std::pair{m_cbMachine, stored.machineType}, std::pair{m_cbPort, stored.port},
          std::pair{m_cbBund, stored.budRate}}) {
        const int at = indexOfCode(box, value);
        if (at >= 0)
            box->setCurrentIndex(at);
    }
}

void TfrmSet::LoadPrintPage(const Stored& stored)
{
    m_ckbillprinter->setChecked(stored.selectPrinter == QLatin1String("1"));
    m_ckLblprinter->setChecked(stored.selectLblPrinter == QLatin1String("1"));
    m_edtDftbill->setText(stored.printerName);
    m_edtDftLbl->setText(stored.lblPrinterName);
}

void TfrmSet::LoadDockPage(const Stored& stored)
{
    m_ckdemo->setChecked(stored.printDemoTxt == QLatin1String("1"));
    m_edturl->setText(stored.webUrl);
    m_edtport->setText(stored.printPort);
}

void TfrmSet::btnSaveClick()
{
    if (!TUAppUi::ConfirmMsgDlg(QStringLiteral("确认修改配置信息吗？")))
        return;
    const QString cardType = codeOf(m_cbCardType->currentText());
    const QString machine = codeOf(m_cbMachine->currentText());
    const QString port = codeOf(m_cbPort->currentText());
    const QString baud = codeOf(m_cbBund->currentText());
    if (cardType.isEmpty() || machine.isEmpty() || port.isEmpty() || baud.isEmpty()) {
        say(QStringLiteral("未获取到读写卡配置信息，请重新选择试试。"));
        return;
    }
    const auto flag = [](const QCheckBox* box) {
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    };
    const struct
    {
        SettingKey key;
        QString value;
    } keys[] = {
        {Settings::CardType, cardType},
        {Settings::CardMachineType, machine},
        {Settings::CardPort, port},
        {Settings::CardBaudRate, baud},
        {Settings::SelectPrinter, flag(m_ckbillprinter)},
        {Settings::PrinterName, TextTrim::trimmed(m_edtDftbill->text())},
        {Settings::SelectLblPrinter, flag(m_ckLblprinter)},
        {Settings::LblPrinterName, TextTrim::trimmed(m_edtDftLbl->text())},
        {Settings::WebUrl, TextTrim::trimmed(m_edturl->text())},
        {Settings::PrintPort, TextTrim::trimmed(m_edtport->text())},
        {Settings::PrintDemoTxt, flag(m_ckdemo)},
    };
    Settings settings(settingsFile());
    for (const auto& key : keys) {
        QString error;
        if (!settings.setText(key.key, key.value, &error)) {
            TUAppUi::ErrorMsgBox(error);
            return;
        }
    }
    say(QStringLiteral("配置信息保存成功"));
    accept();
}

void TfrmSet::btnCloseClick()
{
    reject();
}
