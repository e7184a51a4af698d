#include "report/designer/BarcodeTypeChooser.h"

#include "report/designer/BarcodeKinds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
BarcodeTypeChooser::Answerer answerer;
constexpr int BarTypeRole = Qt::UserRole;
} // namespace

BarcodeTypeChooser::BarcodeTypeChooser(const QString& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择条码类型"));
    m_list = new QListWidget(this);
    bool twoD = false;
    auto addHeading = [this](const QString& text) {
        auto* heading = new QListWidgetItem(text, m_list);
        heading->setFlags(Qt::NoItemFlags);
        QFont f = heading->font();
        f.setBold(true);
        heading->setFont(f);
    };
    addHeading(QStringLiteral("一维条码"));
    const BarcodeKinds::Kind* chosen = BarcodeKinds::find(current);
    for (const BarcodeKinds::Kind& kind : BarcodeKinds::all()) {
        if (kind.twoD && !twoD) {
            addHeading(QStringLiteral("二维码"));
            twoD = true;
        }
        auto* item = new QListWidgetItem(
            QStringLiteral("%1    （示例 %2）").arg(kind.title, kind.sample), m_list);
        item->setData(BarTypeRole, kind.barType);
        if (chosen && chosen->barType == kind.barType)
            m_list->setCurrentItem(item);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("条码类型（新建二维码默认为 QR 码）："), this));
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 520);
}

QString BarcodeTypeChooser::barType() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(BarTypeRole).toString() : QString();
}

QString BarcodeTypeChooser::choose(QWidget* parent, const QString& current)
{
    if (answerer)
        return answerer(current);
    BarcodeTypeChooser chooser(current, parent);
    return chooser.exec() == QDialog::Accepted ? chooser.barType() : QString();
}

void BarcodeTypeChooser::SetAnswerer(Answerer a)
{
    answerer = std::move(a);
}
