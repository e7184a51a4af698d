#include "report/designer/BarcodeEditor.h"

#include "common/ui/TUAppUi.h"
#include "report/core/TfrxView.h"
#include "report/designer/BarcodeKinds.h"
#include "report/designer/BarcodeTypeChooser.h"
#include "report/designer/DesignerDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

namespace {
bool isBarcode(const TfrxView* v)
{
    return v && (v->kind() == Frx::Kind::BarCode || v->kind() == Frx::Kind::Barcode2D);
}
} // namespace

BarcodeEditor::BarcodeEditor(DesignerDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    m_type = new QPushButton(this);
    form->addRow(QStringLiteral("条码类型"), m_type);
    m_showText = new QCheckBox(QStringLiteral("显示可读文字"), this);
    m_checkDigit = new QCheckBox(QStringLiteral("自动计算校验位"), this);
    form->addRow(m_showText);
    form->addRow(m_checkDigit);
    m_zoom = new QDoubleSpinBox(this);
    m_zoom->setRange(0.1, 20);
    m_zoom->setDecimals(2);
    m_zoom->setSingleStep(0.25);
    m_zoom->setSuffix(QStringLiteral(" 倍"));
    m_zoom->setKeyboardTracking(false);
    form->addRow(QStringLiteral("模块宽度"), m_zoom);
    m_rotation = new QComboBox(this);
    for (int degrees : {0, 90, 180, 270})
        m_rotation->addItem(QStringLiteral("%1°").arg(degrees), degrees);
    form->addRow(QStringLiteral("旋转"), m_rotation);

    connect(m_type, &QPushButton::clicked, this, &BarcodeEditor::chooseType);
    connect(m_showText, &QCheckBox::toggled, this, &BarcodeEditor::apply);
    connect(m_checkDigit, &QCheckBox::toggled, this, &BarcodeEditor::apply);
    connect(m_zoom, &QDoubleSpinBox::valueChanged, this, &BarcodeEditor::apply);
    connect(m_rotation, &QComboBox::activated, this, &BarcodeEditor::apply);
    setView(nullptr);
}

void BarcodeEditor::setView(TfrxView* view)
{
    m_view = isBarcode(view) ? view : nullptr;
    setVisible(m_view != nullptr);
    if (!m_view)
        return;
    m_loading = true;
    const bool oneD = m_view->kind() == Frx::Kind::BarCode;
    const QString barType = m_view->prop(
        QStringLiteral("BarType"), oneD ? QStringLiteral("bcCode128") : QStringLiteral("bcCodeQR"));
    m_type->setText(BarcodeKinds::titleOf(barType));
    m_showText->setChecked(m_view->boolProp(QStringLiteral("ShowText"), oneD));
    m_checkDigit->setChecked(m_view->boolProp(QStringLiteral("CalcCheckSum"), false));
    m_checkDigit->setEnabled(oneD);
    m_zoom->setValue(m_view->floatProp(QStringLiteral("Zoom"), 1));
    m_rotation->setCurrentIndex(
        qMax(0, m_rotation->findData(m_view->intProp(QStringLiteral("Rotation"), 0))));
    m_loading = false;
}

void BarcodeEditor::chooseType()
{
    if (!m_view)
        return;
    const QString current = m_view->prop(QStringLiteral("BarType"));
    const QString chosen = BarcodeTypeChooser::choose(this, current);
    const BarcodeKinds::Kind* kind = BarcodeKinds::find(chosen);
    if (!kind || chosen == current)
        return;
    if (kind->twoD != (m_view->kind() == Frx::Kind::Barcode2D)) {
        TUAppUi::ErrorMsgBox(
            QStringLiteral("一维条码与二维码不能互换：请用工具栏的“条码”或“二维码”新建一个对象。"));
        return;
    }
    TfrxView* v = m_view;
    m_document.edit(DesignerDocument::Change::Geometry,
                    [&] { v->setProp(QStringLiteral("BarType"), kind->barType); });
}

void BarcodeEditor::apply()
{
    if (m_loading || !m_view)
        return;
    TfrxView* v = m_view;
    const bool oneD = v->kind() == Frx::Kind::BarCode;
    const bool showText = m_showText->isChecked();
    const bool check = m_checkDigit->isChecked();
    const double zoom = m_zoom->value();
    const int rotation = m_rotation->currentData().toInt();
    if (showText == v->boolProp(QStringLiteral("ShowText"), oneD) &&
        (!oneD || check == v->boolProp(QStringLiteral("CalcCheckSum"), false)) &&
        qFuzzyCompare(zoom, v->floatProp(QStringLiteral("Zoom"), 1)) &&
        rotation == v->intProp(QStringLiteral("Rotation"), 0))
        return;
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        v->setBoolProp(QStringLiteral("ShowText"), showText);
        if (oneD)
            v->setBoolProp(QStringLiteral("CalcCheckSum"), check);
        v->setFloatProp(QStringLiteral("Zoom"), zoom);
        v->setIntProp(QStringLiteral("Rotation"), rotation);
    });
}
