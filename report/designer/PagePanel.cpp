#include "report/designer/PagePanel.h"

#include "common/ui/TUAppUi.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerDocument.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace {
constexpr int A4Code = 9;
constexpr int CustomCode = 256;

// The page's values in the order of the edits.
QList<double> valuesOf(const TfrxReportPage& p)
{
    return {p.paperWidth(), p.paperHeight(), p.leftMargin(),
            p.topMargin(),  p.rightMargin(), p.bottomMargin()};
}
} // namespace

PagePanel::PagePanel(DesignerDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    auto* form = new QFormLayout;
    const QString labels[6] = {QStringLiteral("纸宽"),   QStringLiteral("纸高"),
                               QStringLiteral("左边距"), QStringLiteral("上边距"),
                               QStringLiteral("右边距"), QStringLiteral("下边距")};
    for (int i = 0; i < 6; ++i) {
        m_edits[i] = new QDoubleSpinBox(this);
        m_edits[i]->setRange(i < 2 ? 1 : 0, 5000);
        m_edits[i]->setDecimals(2);
        m_edits[i]->setSuffix(QStringLiteral(" mm"));
        m_edits[i]->setKeyboardTracking(false);
        connect(m_edits[i], &QDoubleSpinBox::valueChanged, this, &PagePanel::apply);
        form->addRow(labels[i], m_edits[i]);
    }
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addStretch();
    setPage(nullptr);
}

void PagePanel::setPage(TfrxReportPage* page)
{
    m_page = page;
    m_loading = true;
    setEnabled(page != nullptr);
    if (page) {
        const QList<double> values = valuesOf(*page);
        for (int i = 0; i < 6; ++i)
            m_edits[i]->setValue(values[i]);
    }
    m_loading = false;
}

void PagePanel::apply()
{
    if (m_loading || !m_page)
        return;
    QList<double> values;
    for (QDoubleSpinBox* edit : m_edits)
        values << edit->value();
    if (values == valuesOf(*m_page))
        return;
    const double width = values[0];
    const double height = values[1];
    if (values[2] + values[4] >= width || values[3] + values[5] >= height) {
        // Margins that leave no printable area: keep the page as it was.
        setPage(m_page);
        TUAppUi::ErrorMsgBox(QStringLiteral("边距之和必须小于纸张的宽和高。"));
        return;
    }
    TfrxReportPage* page = m_page;
    const double oldWidth = page->printableSizePx().width();
    m_document.edit(DesignerDocument::Change::Structure, [&] {
        const bool a4 = (qFuzzyCompare(width, 210) && qFuzzyCompare(height, 297)) ||
                        (qFuzzyCompare(width, 297) && qFuzzyCompare(height, 210));
        page->setPaperSize(width, height, a4 ? A4Code : CustomCode);
        page->setMargins(values[2], values[3], values[4], values[5]);
        // Bands that spanned the page keep spanning it.
        const double newWidth = page->printableSizePx().width();
        for (TfrxBand* band : page->bands()) {
            if (qAbs(band->width() - oldWidth) < 0.5)
                band->setFloatProp(QStringLiteral("Width"), newWidth);
        }
    });
}
