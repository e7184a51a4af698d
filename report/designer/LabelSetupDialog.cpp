/*
 * Converts between a report page and a label description in millimetres, and lets the user edit
 * that description. fromPage derives the label from the paper and the first multi-column data
 * band; applyTo writes paper, margins and band columns back. In between, LabelSetupDialog::ask
 * loads the values into the form, keeps the stock list, the size fields and the paper summary in
 * step, and returns the edited copy only when problem() finds nothing wrong.
 */
#include "report/designer/LabelSetupDialog.h"

#include "common/ui/TUAppUi.h"
#include "report/core/FrxTypes.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxReportPage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// While this is empty, ask opens the real dialog. Once set, it answers until SetAnswerer replaces
// it.
LabelSetupDialog::Answerer answerer;
// applyTo passes this for stock sizes and typed ones alike.
constexpr int CustomPaper = 256;

QDoubleSpinBox* mmSpin(QWidget* parent, double min, double max)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(min, max);
    spin->setDecimals(2);
    spin->setSuffix(QStringLiteral(" mm"));
    return spin;
}
} // namespace

const QList<QSizeF>& LabelSetup::stockSizes()
{
    // The dialog's stock list has the same order, so an index here is also an index there, and the
    // custom entry comes right after the last size.
    static const QList<QSizeF> sizes = {{40, 30}, {50, 30},   {60, 40},  {70, 50},
                                        {80, 50}, {100, 100}, {100, 150}};
    return sizes;
}

// Three 60 × 40 labels with a 2 mm gap need 3 × 60 + 2 × 2 = 184 by 40 mm. In landscape the sides
// swap first, giving 3 × 40 + 4 = 124 by 60 mm. A column count below 1 is measured as one label.
QSizeF LabelSetup::paperSizeMm() const
{
    const int across = qMax(1, columns);
    const double w = landscape ? heightMm : widthMm;
    const double h = landscape ? widthMm : heightMm;
    return QSizeF(across * w + (across - 1) * columnGapMm, h);
}

QString LabelSetup::problem() const
{
    const QSizeF paper = paperSizeMm();
    if (widthMm <= 0 || heightMm <= 0)
        return QStringLiteral("标签的宽和高必须大于 0。");
    // Equality is refused too: margins of 30 and 30 mm on a paper 60 mm wide would leave no
    // printable width.
    if (leftMm + rightMm >= paper.width() || topMm + bottomMm >= paper.height())
        return QStringLiteral("边距之和必须小于纸张的宽和高。");
    if (columns < 1)
        return QStringLiteral("每行至少一张标签。");
    return QString();
}

LabelSetup LabelSetup::fromPage(const TfrxReportPage& page)
{
    LabelSetup s;
    s.landscape = page.orientation() == Frx::Orientation::Landscape;
    s.leftMm = page.leftMargin();
    s.topMm = page.topMargin();
    s.rightMm = page.rightMargin();
    s.bottomMm = page.bottomMargin();
    // The first data band with more than one column decides for the page. Without one, the
    // defaults of one column and no gap stay.
    for (TfrxBand* band : page.bands()) {
        if (band->isDataBand() && band->columns() > 1) {
            s.columns = band->columns();
            s.columnGapMm = Frx::pxToMm(band->columnGap());
            break;
        }
    }
    // Reverses paperSizeMm: a 184 mm paper with 3 columns and 2 mm gaps gives (184 - 4) / 3 = 60
    // mm per label. In landscape this distance across is the label's height, so the two are
    // swapped below.
    const double across = (page.paperWidth() - (s.columns - 1) * s.columnGapMm) / s.columns;
    const double down = page.paperHeight();
    s.widthMm = s.landscape ? down : across;
    s.heightMm = s.landscape ? across : down;
    return s;
}

// Expects a setup for which problem() is empty, since neither sizes nor margins are checked again
// here.
void LabelSetup::applyTo(TfrxReportPage& page) const
{
    // Must be read before the paper and margins change, because it is what tells the bands that
    // spanned the old page.
    const double oldWidth = page.printableSizePx().width();
    const QSizeF paper = paperSizeMm();
    page.setPaperSize(paper.width(), paper.height(), CustomPaper);
    page.setProp(QStringLiteral("Orientation"),
                 landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
    page.setMargins(leftMm, topMm, rightMm, bottomMm);
    // Taken after size, orientation and margins are set, as the bands below are fitted to the new
    // area.
    const QSizeF area = page.printableSizePx();
    const double gapPx = Frx::mmToPx(columnGapMm);
    // The columns share the printable width, not the paper width. On a 184 mm paper with 3
    // columns, 2 mm gaps and 2 mm side margins, a column is (180 - 4) / 3 = 58.67 mm, converted to
    // pixels.
    const double columnPx = (area.width() - (columns - 1) * gapPx) / qMax(1, columns);
    for (TfrxBand* band : page.bands()) {
        if (band->isDataBand() && columns > 1) {
            band->setIntProp(QStringLiteral("Columns"), columns);
            band->setFloatProp(QStringLiteral("ColumnWidth"), columnPx);
            band->setFloatProp(QStringLiteral("ColumnGap"), gapPx);
        } else if (band->isDataBand()) {
            // A single column is stored as no column properties, so values from an earlier
            // multi-column setup do not linger.
            for (const char* name : {"Columns", "ColumnWidth", "ColumnGap"})
                band->removeProp(QLatin1String(name));
        }
        // Bands that spanned the page keep spanning it.
        if (band->isDataBand() || qAbs(band->width() - oldWidth) < 0.5)
            band->setFloatProp(QStringLiteral("Width"), area.width());
        // Bands are only ever shrunk; a lower band keeps its height.
        if (band->height() > area.height())
            band->setFloatProp(QStringLiteral("Height"), area.height());
    }
}

LabelSetupDialog::LabelSetupDialog(const LabelSetup& setup, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("标签设置"));
    // Wide enough for the title bar to show the title with the program's name.
    setMinimumWidth(320);
    auto* form = new QFormLayout;
    m_stock = new QComboBox(this);
    for (const QSizeF& size : LabelSetup::stockSizes())
        m_stock->addItem(QStringLiteral("%1 × %2 mm").arg(size.width()).arg(size.height()), size);
    m_stock->addItem(QStringLiteral("自定义"));
    form->addRow(QStringLiteral("标签规格"), m_stock);
    m_width = mmSpin(this, 5, 2000);
    m_height = mmSpin(this, 5, 2000);
    form->addRow(QStringLiteral("标签宽"), m_width);
    form->addRow(QStringLiteral("标签高"), m_height);
    m_orientation = new QComboBox(this);
    m_orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    form->addRow(QStringLiteral("方向"), m_orientation);
    const QString marginNames[4] = {QStringLiteral("左边距"), QStringLiteral("上边距"),
                                    QStringLiteral("右边距"), QStringLiteral("下边距")};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = mmSpin(this, 0, 500);
        form->addRow(marginNames[i], m_margins[i]);
    }
    m_columns = new QSpinBox(this);
    m_columns->setRange(1, 20);
    m_columns->setSuffix(QStringLiteral(" 张"));
    form->addRow(QStringLiteral("每行标签数"), m_columns);
    m_gap = mmSpin(this, 0, 500);
    form->addRow(QStringLiteral("标签间距"), m_gap);
    m_summary = new QLabel(this);
    form->addRow(QStringLiteral("纸张"), m_summary);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &LabelSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LabelSetupDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The values go in before the signals are connected, so loading triggers neither stockChosen
    // nor a summary update. The spin boxes clamp and round what they get to their range and two
    // decimals.
    m_loading = true;
    m_width->setValue(setup.widthMm);
    m_height->setValue(setup.heightMm);
    m_orientation->setCurrentIndex(setup.landscape ? 1 : 0);
    const double margins[4] = {setup.leftMm, setup.topMm, setup.rightMm, setup.bottomMm};
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(margins[i]);
    m_columns->setValue(setup.columns);
    m_gap->setValue(setup.columnGapMm);
    // Starts at the custom entry, which stays chosen when no stock size matches.
    int stock = m_stock->count() - 1;
    for (int i = 0; i < LabelSetup::stockSizes().size(); ++i) {
        const QSizeF s = LabelSetup::stockSizes().at(i);
        if (qFuzzyCompare(s.width(), setup.widthMm) && qFuzzyCompare(s.height(), setup.heightMm))
            stock = i;
    }
    m_stock->setCurrentIndex(stock);
    m_loading = false;

    // activated fires only on a user's choice, so the setCurrentIndex calls that follow a typed
    // size do not come back to stockChosen.
    connect(m_stock, &QComboBox::activated, this, &LabelSetupDialog::stockChosen);
    for (QDoubleSpinBox* spin : {m_width, m_height}) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] {
            if (m_loading)
                return;
            // A size typed by hand is a custom one unless it is a stock size.
            const QSizeF typed(m_width->value(), m_height->value());
            const int index = LabelSetup::stockSizes().indexOf(typed);
            m_stock->setCurrentIndex(index >= 0 ? index : m_stock->count() - 1);
            updateSummary();
        });
    }
    for (QDoubleSpinBox* spin : {m_margins[0], m_margins[1], m_margins[2], m_margins[3], m_gap})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &LabelSetupDialog::updateSummary);
    connect(m_columns, &QSpinBox::valueChanged, this, &LabelSetupDialog::updateSummary);
    connect(m_orientation, &QComboBox::currentIndexChanged, this, &LabelSetupDialog::updateSummary);
    updateSummary();
}

void LabelSetupDialog::stockChosen(int index)
{
    // The custom entry lies just past the stock sizes and ends here, leaving the typed width and
    // height as they are.
    if (index < 0 || index >= LabelSetup::stockSizes().size())
        return;
    const QSizeF size = LabelSetup::stockSizes().at(index);
    // Width and height change one after the other. Going from 60 × 40 to 100 × 150 passes through
    // 100 × 40, which would switch the list to custom for a moment.
    m_loading = true;
    m_width->setValue(size.width());
    m_height->setValue(size.height());
    m_loading = false;
    updateSummary();
}

LabelSetup LabelSetupDialog::setup() const
{
    LabelSetup s;
    s.widthMm = m_width->value();
    s.heightMm = m_height->value();
    s.landscape = m_orientation->currentIndex() == 1;
    s.leftMm = m_margins[0]->value();
    s.topMm = m_margins[1]->value();
    s.rightMm = m_margins[2]->value();
    s.bottomMm = m_margins[3]->value();
    s.columns = m_columns->value();
    s.columnGapMm = m_gap->value();
    return s;
}

void LabelSetupDialog::updateSummary()
{
    const QSizeF paper = setup().paperSizeMm();
    m_summary->setText(
        QStringLiteral("%1 × %2 mm").arg(paper.width(), 0, 'f', 2).arg(paper.height(), 0, 'f', 2));
}

// With a problem the message is shown and the dialog stays open with its values, so an accepted
// dialog holds a setup that passed problem().
void LabelSetupDialog::accept()
{
    const QString problem = setup().problem();
    if (!problem.isEmpty()) {
        TUAppUi::ErrorMsgBox(problem);
        return;
    }
    QDialog::accept();
}

// setup must not be null. It is written only on success, and the answerer works on a copy that has
// to pass the same check as the dialog.
bool LabelSetupDialog::ask(QWidget* parent, LabelSetup* setup)
{
    if (answerer) {
        LabelSetup answered = *setup;
        if (!answerer(&answered) || !answered.problem().isEmpty())
            return false;
        *setup = answered;
        return true;
    }
    LabelSetupDialog dialog(*setup, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *setup = dialog.setup();
    return true;
}

void LabelSetupDialog::SetAnswerer(Answerer a)
{
    answerer = std::move(a);
}
