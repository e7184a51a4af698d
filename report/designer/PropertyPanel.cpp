#include "report/designer/PropertyPanel.h"

#include "common/ui/TUAppUi.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxBarCodeView.h"
#include "report/core/TfrxBarcode2DView.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/BarcodeEditor.h"
#include "report/designer/ColorCombo.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DisplayFormatEditor.h"
#include "report/designer/ExpressionEditor.h"
#include "report/designer/KindNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The panel shows millimetres with two decimals and font sizes in points; the format keeps
// its pixels at 96 dpi.
double shownMm(double px)
{
    return qRound(Frx::pxToMm(px) * 100) / 100.0;
}

// The stored pixels unless the shown value was changed: rounding for the display must not
// move what the user did not touch.
double pxFrom(double mm, double storedPx)
{
    return qAbs(shownMm(storedPx) - mm) < 0.005 ? storedPx : Frx::mmToPx(mm);
}

// Where a view's own coordinates start on the label: the page's margins and the band that
// holds it. The panel gives positions from the label's corner, as the rulers do; the format
// keeps them relative to the band.
QPointF labelOffset(const TfrxView& view)
{
    QPointF offset;
    for (const TfrxComponent* p = view.parent(); p; p = p->parent()) {
        if (const auto* page = dynamic_cast<const TfrxReportPage*>(p)) {
            offset += QPointF(Frx::mmToPx(page->leftMargin()), Frx::mmToPx(page->topMargin()));
            break;
        }
        if (const auto* holder = dynamic_cast<const TfrxView*>(p))
            offset += holder->rect().topLeft();
    }
    return offset;
}

QRectF onLabel(const TfrxView& view)
{
    return view.rect().translated(labelOffset(view));
}

int pointsOf(double px)
{
    return qRound(px * 72.0 / 96.0);
}

bool hasText(const TfrxView* v)
{
    return v && (v->kind() == Frx::Kind::Memo || v->kind() == Frx::Kind::BarCode ||
                 v->kind() == Frx::Kind::Barcode2D);
}
} // namespace

PropertyPanel::PropertyPanel(DesignerDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    auto* form = new QFormLayout;
    m_class = new QLabel(this);
    form->addRow(QStringLiteral("类型"), m_class);
    m_name = new QLineEdit(this);
    form->addRow(QStringLiteral("名称"), m_name);
    m_left = newSpin(-3000, 3000);
    m_top = newSpin(-3000, 3000);
    m_width = newSpin(0, 3000);
    m_height = newSpin(0, 3000);
    form->addRow(QStringLiteral("左"), m_left);
    form->addRow(QStringLiteral("上"), m_top);
    form->addRow(QStringLiteral("宽"), m_width);
    form->addRow(QStringLiteral("高"), m_height);
    m_dataSource = new QComboBox(this);
    form->addRow(QStringLiteral("数据源"), m_dataSource);
    connect(m_dataSource, &QComboBox::activated, this, &PropertyPanel::applyDataSource);

    m_textGroup = new QWidget(this);
    auto* textLayout = new QVBoxLayout(m_textGroup);
    textLayout->setContentsMargins(0, 0, 0, 0);
    m_textLabel = new QLabel(m_textGroup);
    m_text = new QPlainTextEdit(m_textGroup);
    m_text->setTabChangesFocus(true);
    m_applyText = new QPushButton(QStringLiteral("应用文本"), m_textGroup);
    m_insertField = new QPushButton(QStringLiteral("插入字段…"), m_textGroup);
    m_editExpression = new QPushButton(QStringLiteral("表达式…"), m_textGroup);
    auto* textButtons = new QHBoxLayout;
    textButtons->addWidget(m_applyText);
    textButtons->addWidget(m_insertField);
    textButtons->addWidget(m_editExpression);
    textLayout->addWidget(m_textLabel);
    textLayout->addWidget(m_text);
    textLayout->addLayout(textButtons);
    form->addRow(m_textGroup);
    connect(m_insertField, &QPushButton::clicked, this, [this] {
        const QString expression = ExpressionEditor::pick(this, m_document.report());
        if (!expression.isEmpty())
            insertAtCursor(expression);
    });
    connect(m_editExpression, &QPushButton::clicked, this, [this] {
        const std::optional<QString> edited =
            ExpressionEditor::edit(this, m_document.report(), m_text->toPlainText());
        if (!edited)
            return;
        m_text->setPlainText(*edited);
        applyText();
    });
    m_formatEditor = new DisplayFormatEditor(m_document, this);
    form->addRow(m_formatEditor);
    m_barcodeEditor = new BarcodeEditor(m_document, this);
    form->addRow(m_barcodeEditor);

    // The stored family as written: a font combo would show (and write back) whatever
    // family the system substitutes for it.
    m_fontName = new QComboBox(this);
    m_fontName->setEditable(true);
    m_fontName->setInsertPolicy(QComboBox::NoInsert);
    m_fontName->addItems(QFontDatabase::families());
    m_fontSize = new QSpinBox(this);
    m_fontSize->setRange(1, 400);
    m_fontSize->setSuffix(QStringLiteral(" pt"));
    m_fontSize->setKeyboardTracking(false);
    m_bold = new QCheckBox(QStringLiteral("粗体"), this);
    m_italic = new QCheckBox(QStringLiteral("斜体"), this);
    m_underline = new QCheckBox(QStringLiteral("下划线"), this);
    auto* styles = new QHBoxLayout;
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addWidget(m_underline);
    form->addRow(QStringLiteral("字体"), m_fontName);
    form->addRow(QStringLiteral("字号"), m_fontSize);
    form->addRow(styles);

    m_hAlign = new QComboBox(this);
    m_hAlign->addItems({QStringLiteral("左"), QStringLiteral("右"), QStringLiteral("居中"),
                        QStringLiteral("两端")});
    m_vAlign = new QComboBox(this);
    m_vAlign->addItems({QStringLiteral("上"), QStringLiteral("下"), QStringLiteral("居中")});
    form->addRow(QStringLiteral("水平对齐"), m_hAlign);
    form->addRow(QStringLiteral("垂直对齐"), m_vAlign);

    auto* sides = new QHBoxLayout;
    const QString sideNames[4] = {QStringLiteral("左"), QStringLiteral("右"), QStringLiteral("上"),
                                  QStringLiteral("下")};
    for (int i = 0; i < 4; ++i) {
        m_frameSides[i] = new QCheckBox(sideNames[i], this);
        sides->addWidget(m_frameSides[i]);
        connect(m_frameSides[i], &QCheckBox::toggled, this, &PropertyPanel::applyFrame);
    }
    form->addRow(QStringLiteral("边框"), sides);
    m_frameWidth = newSpin(0, 100);
    disconnect(m_frameWidth, nullptr, this, nullptr);
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, &PropertyPanel::applyFrame);
    form->addRow(QStringLiteral("边框宽度"), m_frameWidth);

    m_textColor = new ColorCombo(false, this);
    m_fillColor = new ColorCombo(true, this);
    m_lineColor = new ColorCombo(false, this);
    form->addRow(QStringLiteral("文字颜色"), m_textColor);
    form->addRow(QStringLiteral("填充颜色"), m_fillColor);
    form->addRow(QStringLiteral("线条颜色"), m_lineColor);
    connect(m_textColor, &ColorCombo::colorChosen, this, [this] { applyColor(m_textColor); });
    connect(m_fillColor, &ColorCombo::colorChosen, this, [this] { applyColor(m_fillColor); });
    connect(m_lineColor, &ColorCombo::colorChosen, this, [this] { applyColor(m_lineColor); });
    m_wordWrap = new QCheckBox(QStringLiteral("自动换行"), this);
    m_clipped = new QCheckBox(QStringLiteral("裁剪超出部分"), this);
    auto* textFlags = new QHBoxLayout;
    textFlags->addWidget(m_wordWrap);
    textFlags->addWidget(m_clipped);
    form->addRow(textFlags);
    connect(m_wordWrap, &QCheckBox::toggled, this, &PropertyPanel::applyTextFlags);
    connect(m_clipped, &QCheckBox::toggled, this, &PropertyPanel::applyTextFlags);
    // Smaller type where the text would not fit, down to a smallest size in points.
    m_shrink = new QCheckBox(QStringLiteral("缩小字号以适应"), this);
    m_shrinkMinimum = new QDoubleSpinBox(this);
    m_shrinkMinimum->setRange(1, 72);
    m_shrinkMinimum->setDecimals(1);
    m_shrinkMinimum->setSuffix(QStringLiteral(" pt"));
    m_shrinkMinimum->setValue(4);
    m_shrinkMinimum->setToolTip(QStringLiteral("最小字号"));
    auto* shrinkRow = new QHBoxLayout;
    shrinkRow->addWidget(m_shrink);
    shrinkRow->addWidget(m_shrinkMinimum);
    form->addRow(shrinkRow);
    connect(m_shrink, &QCheckBox::toggled, this, &PropertyPanel::applyTextFlags);
    connect(m_shrinkMinimum, &QDoubleSpinBox::editingFinished, this,
            &PropertyPanel::applyTextFlags);
    m_keepAspect = new QCheckBox(QStringLiteral("锁定宽高比"), this);
    form->addRow(m_keepAspect);
    connect(m_keepAspect, &QCheckBox::toggled, this, &PropertyPanel::applyKeepAspect);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addStretch();

    connect(m_name, &QLineEdit::editingFinished, this, &PropertyPanel::applyName);
    connect(m_applyText, &QPushButton::clicked, this, &PropertyPanel::applyText);
    connect(m_fontName, &QComboBox::activated, this, &PropertyPanel::applyFont);
    connect(m_fontName->lineEdit(), &QLineEdit::editingFinished, this, &PropertyPanel::applyFont);
    connect(m_fontSize, &QSpinBox::valueChanged, this, &PropertyPanel::applyFont);
    connect(m_bold, &QCheckBox::toggled, this, &PropertyPanel::applyFont);
    connect(m_italic, &QCheckBox::toggled, this, &PropertyPanel::applyFont);
    connect(m_underline, &QCheckBox::toggled, this, &PropertyPanel::applyFont);
    connect(m_hAlign, &QComboBox::currentIndexChanged, this, &PropertyPanel::applyAlignment);
    connect(m_vAlign, &QComboBox::currentIndexChanged, this, &PropertyPanel::applyAlignment);
    setView(nullptr);
}

QDoubleSpinBox* PropertyPanel::newSpin(double min, double max)
{
    auto* spin = new QDoubleSpinBox(this);
    spin->setRange(min, max);
    spin->setDecimals(2);
    spin->setSuffix(QStringLiteral(" mm"));
    spin->setKeyboardTracking(false);
    connect(spin, &QDoubleSpinBox::valueChanged, this, &PropertyPanel::applyGeometry);
    return spin;
}

void PropertyPanel::setView(TfrxView* view)
{
    setViews(view ? QList<TfrxView*>{view} : QList<TfrxView*>{});
}

void PropertyPanel::setViews(const QList<TfrxView*>& views)
{
    m_views = views;
    m_view = views.isEmpty() ? nullptr : views.first();
    refresh();
}

QList<TfrxView*> PropertyPanel::targets(bool memosOnly) const
{
    QList<TfrxView*> out;
    for (TfrxView* v : m_views) {
        if (v->kind() != Frx::Kind::Band && (!memosOnly || v->kind() == Frx::Kind::Memo))
            out << v;
    }
    return out;
}

void PropertyPanel::refresh()
{
    m_loading = true;
    TfrxView* v = m_view;
    setEnabled(v != nullptr);
    const bool memo = v && v->kind() == Frx::Kind::Memo;
    const bool band = v && v->kind() == Frx::Kind::Band;
    m_class->setText(v ? KindNames::of(*v) : QString());
    m_name->setText(v ? v->name() : QString());
    const QRectF box = v ? onLabel(*v) : QRectF();
    m_left->setValue(shownMm(box.left()));
    m_top->setValue(shownMm(box.top()));
    m_width->setValue(v ? shownMm(v->width()) : 0);
    m_height->setValue(v ? shownMm(v->height()) : 0);
    m_left->setEnabled(!band);
    m_width->setEnabled(!band);
    const bool dataBand = band && static_cast<TfrxBand*>(v)->isDataBand();
    m_dataSource->clear();
    m_dataSource->setEnabled(dataBand);
    if (dataBand) {
        m_dataSource->addItem(QString());
        for (TfrxDBDataset* ds : m_document.report().DataSets().dataSources())
            m_dataSource->addItem(ds->UserName());
        const QString current = static_cast<TfrxBand*>(v)->dataSetName();
        if (m_dataSource->findText(current) < 0)
            m_dataSource->addItem(current); // a source this run does not offer stays shown
        m_dataSource->setCurrentIndex(m_dataSource->findText(current));
    }

    m_textGroup->setVisible(hasText(v));
    m_formatEditor->setView(v);
    m_barcodeEditor->setView(v);
    if (memo) {
        m_textLabel->setText(QStringLiteral("文本"));
        m_text->setPlainText(static_cast<TfrxMemoView*>(v)->memoText());
    } else if (hasText(v)) {
        m_textLabel->setText(QStringLiteral("表达式"));
        m_text->setPlainText(v->prop(QStringLiteral("Expression")));
    } else {
        m_text->clear();
    }

    const Frx::Font f = v ? v->font() : Frx::Font();
    for (QWidget* w : {static_cast<QWidget*>(m_fontName), static_cast<QWidget*>(m_fontSize),
                       static_cast<QWidget*>(m_bold), static_cast<QWidget*>(m_italic),
                       static_cast<QWidget*>(m_underline), static_cast<QWidget*>(m_hAlign),
                       static_cast<QWidget*>(m_vAlign)})
        w->setEnabled(memo);
    m_fontName->setCurrentText(f.name);
    m_fontSize->setValue(pointsOf(f.pixelSize()));
    m_bold->setChecked(f.bold);
    m_italic->setChecked(f.italic);
    m_underline->setChecked(f.underline);
    m_hAlign->setCurrentIndex(memo ? int(static_cast<TfrxMemoView*>(v)->hAlign()) : 0);
    m_vAlign->setCurrentIndex(memo ? int(static_cast<TfrxMemoView*>(v)->vAlign()) : 0);

    const Frx::Frame frame = v ? v->frame() : Frx::Frame();
    const int bits[4] = {Frx::FrameLeft, Frx::FrameRight, Frx::FrameTop, Frx::FrameBottom};
    for (int i = 0; i < 4; ++i) {
        m_frameSides[i]->setChecked(frame.sides & bits[i]);
        m_frameSides[i]->setEnabled(v && !band && v->kind() != Frx::Kind::Line);
    }
    m_frameWidth->setValue(shownMm(frame.width));
    refreshShared();
    m_loading = false;
}

void PropertyPanel::refreshShared()
{
    TfrxView* v = m_view;
    const QList<TfrxView*> objects = targets(false);
    const QList<TfrxView*> memos = targets(true);
    const bool allMemos = !memos.isEmpty() && memos.size() == m_views.size();
    const bool anyLine = std::any_of(objects.begin(), objects.end(),
                                     [](TfrxView* o) { return o->kind() == Frx::Kind::Line; });
    if (multiple()) {
        m_class->setText(QStringLiteral("%1 个对象").arg(m_views.size()));
        m_name->setText(QString());
        m_name->setEnabled(false);
        m_textGroup->setVisible(false);
        m_dataSource->setEnabled(false);
        m_width->setEnabled(false);
        m_height->setEnabled(false);
        // The group's box: moving it moves them all.
        m_groupBox = QRectF();
        for (TfrxView* o : objects)
            m_groupBox |= onLabel(*o).normalized();
        m_left->setEnabled(!objects.isEmpty());
        m_top->setEnabled(!objects.isEmpty());
        m_left->setValue(shownMm(m_groupBox.left()));
        m_top->setValue(shownMm(m_groupBox.top()));
        m_width->setValue(shownMm(m_groupBox.width()));
        m_height->setValue(shownMm(m_groupBox.height()));
        for (QWidget* w : {static_cast<QWidget*>(m_fontName), static_cast<QWidget*>(m_fontSize),
                           static_cast<QWidget*>(m_bold), static_cast<QWidget*>(m_italic),
                           static_cast<QWidget*>(m_underline), static_cast<QWidget*>(m_hAlign),
                           static_cast<QWidget*>(m_vAlign)})
            w->setEnabled(allMemos);
        for (QCheckBox* side : m_frameSides)
            side->setEnabled(!objects.isEmpty() && !anyLine);
    } else {
        m_name->setEnabled(v != nullptr);
    }
    const bool memo = v && v->kind() == Frx::Kind::Memo;
    const bool filled = v && (v->kind() == Frx::Kind::Shape || memo);
    m_textColor->setEnabled(allMemos);
    m_wordWrap->setEnabled(allMemos);
    m_clipped->setEnabled(allMemos);
    m_shrink->setEnabled(allMemos);
    m_shrinkMinimum->setEnabled(allMemos);
    m_fillColor->setEnabled(!objects.isEmpty() && filled);
    m_lineColor->setEnabled(!objects.isEmpty());
    m_textColor->setColor(v ? v->font().color : QColor(Qt::black));
    m_fillColor->setColor(v ? v->fill().backColor : QColor());
    m_lineColor->setColor(v ? v->frame().color : QColor(Qt::black));
    const auto* first = memo ? static_cast<TfrxMemoView*>(v) : nullptr;
    m_wordWrap->setChecked(first && first->wordWrap());
    m_clipped->setChecked(first && first->clipped());
    m_shrink->setChecked(first &&
                         first->prop(QStringLiteral("AutoShrink")) == QLatin1String("FontSize"));
    if (first && first->hasProp(QStringLiteral("AutoShrinkMinSize")))
        m_shrinkMinimum->setValue(first->floatProp(QStringLiteral("AutoShrinkMinSize"), 4));
    const auto* picture =
        v && v->kind() == Frx::Kind::Picture ? static_cast<TfrxPictureView*>(v) : nullptr;
    m_keepAspect->setVisible(picture && !multiple());
    m_keepAspect->setChecked(picture && picture->keepAspectRatio());
}

void PropertyPanel::applyColor(ColorCombo* edit)
{
    if (m_loading || !m_view || edit->currentIndex() < 0)
        return;
    const QList<TfrxView*> objects = targets(edit == m_textColor);
    if (objects.isEmpty())
        return;
    const QColor color = edit->color();
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        for (TfrxView* o : objects) {
            if (edit == m_textColor) {
                Frx::Font f = o->font();
                f.color = color;
                o->setFont(f);
            } else if (edit == m_lineColor) {
                o->setFrameColor(color);
            } else if (o->kind() == Frx::Kind::Shape || o->kind() == Frx::Kind::Memo) {
                if (color.isValid())
                    o->setFillColor(color);
                else
                    o->setIntProp(o->hasProp(QStringLiteral("Color")) &&
                                          !o->hasProp(QStringLiteral("Fill.BackColor"))
                                      ? QStringLiteral("Color")
                                      : QStringLiteral("Fill.BackColor"),
                                  Frx::ColorNone);
            }
        }
    });
}

void PropertyPanel::applyTextFlags()
{
    if (m_loading || !m_view)
        return;
    const QList<TfrxView*> memos = targets(true);
    if (memos.isEmpty())
        return;
    const bool wrap = m_wordWrap->isChecked();
    const bool clip = m_clipped->isChecked();
    const bool shrink = m_shrink->isChecked();
    const double minimum = m_shrinkMinimum->value();
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        for (TfrxView* o : memos) {
            auto* memo = static_cast<TfrxMemoView*>(o);
            memo->setWordWrap(wrap);
            memo->setBoolProp(QStringLiteral("Clipped"), clip);
            if (shrink) {
                memo->setProp(QStringLiteral("AutoShrink"), QStringLiteral("FontSize"));
                memo->setFloatProp(QStringLiteral("AutoShrinkMinSize"), minimum);
            } else {
                memo->removeProp(QStringLiteral("AutoShrink"));
                memo->removeProp(QStringLiteral("AutoShrinkMinSize"));
            }
        }
    });
}

void PropertyPanel::applyKeepAspect()
{
    if (m_loading || !m_view || m_view->kind() != Frx::Kind::Picture)
        return;
    auto* picture = static_cast<TfrxPictureView*>(m_view);
    const bool keep = m_keepAspect->isChecked();
    m_document.edit(DesignerDocument::Change::Geometry, [&] { picture->setKeepAspectRatio(keep); });
}

void PropertyPanel::applyName()
{
    if (m_loading || !m_view)
        return;
    const QString name = m_name->text().trimmed();
    if (name == m_view->name())
        return;
    static const QRegularExpression identifier(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
    TfrxComponent* other = m_document.report().FindObject(name);
    if (!identifier.match(name).hasMatch() || (other && other != m_view)) {
        // Back to the valid name first: the box takes the focus, and the line edit reports
        // its editing finished once more.
        refresh();
        TUAppUi::ErrorMsgBox(QStringLiteral("名称“%1”无效或已被使用。").arg(name));
        return;
    }
    TfrxView* v = m_view;
    m_document.edit(DesignerDocument::Change::Geometry, [&] { v->setName(name); });
}

void PropertyPanel::applyGeometry()
{
    if (m_loading || !m_view)
        return;
    if (multiple()) {
        const QPointF to(pxFrom(m_left->value(), m_groupBox.left()),
                         pxFrom(m_top->value(), m_groupBox.top()));
        const QPointF by = to - m_groupBox.topLeft();
        const QList<TfrxView*> objects = targets(false);
        if (by.isNull() || objects.isEmpty())
            return;
        m_document.edit(DesignerDocument::Change::Geometry, [&] {
            for (TfrxView* o : objects)
                o->setRect(o->rect().translated(by));
        });
        return;
    }
    const QRectF old = m_view->rect();
    const QPointF offset = labelOffset(*m_view);
    const QRectF r(pxFrom(m_left->value(), old.left() + offset.x()) - offset.x(),
                   pxFrom(m_top->value(), old.top() + offset.y()) - offset.y(),
                   pxFrom(m_width->value(), old.width()), pxFrom(m_height->value(), old.height()));
    if (r == old)
        return;
    TfrxView* v = m_view;
    m_document.edit(DesignerDocument::Change::Geometry, [&] { v->setRect(r); });
}

void PropertyPanel::applyText()
{
    if (m_loading || !hasText(m_view))
        return;
    const QString text = m_text->toPlainText();
    TfrxView* v = m_view;
    if (v->kind() == Frx::Kind::Memo) {
        auto* memo = static_cast<TfrxMemoView*>(v);
        if (memo->memoText() == text)
            return;
        m_document.edit(DesignerDocument::Change::Geometry, [&] {
            // The newest spelling replaces whichever older one the file used.
            for (const char* old : {"Memo.UTF8W", "Memo.UTF8", "Memo.Text"})
                memo->removeProp(QLatin1String(old));
            memo->setMemoText(text);
        });
        return;
    }
    if (v->prop(QStringLiteral("Expression")) == text)
        return;
    m_document.edit(DesignerDocument::Change::Geometry,
                    [&] { v->setProp(QStringLiteral("Expression"), text); });
}

void PropertyPanel::insertAtCursor(const QString& expression)
{
    if (!hasText(m_view))
        return;
    // Barcodes take one expression: the field replaces what was there.
    if (m_view->kind() != Frx::Kind::Memo)
        m_text->setPlainText(expression);
    else
        m_text->insertPlainText(expression);
    applyText();
}

void PropertyPanel::applyFont()
{
    if (m_loading || !m_view || m_view->kind() != Frx::Kind::Memo)
        return;
    const QList<TfrxView*> memos = targets(true);
    // What the editors say now, over each object's own colour and other font fields; a size
    // the user did not touch keeps its stored pixels.
    const auto edited = [&](const TfrxView* v) {
        Frx::Font f = v->font();
        const QString family = m_fontName->currentText().trimmed();
        if (!family.isEmpty())
            f.name = family;
        if (m_fontSize->value() != pointsOf(f.pixelSize()))
            f.height = -qRound(m_fontSize->value() * 96.0 / 72.0);
        f.bold = m_bold->isChecked();
        f.italic = m_italic->isChecked();
        f.underline = m_underline->isChecked();
        return f;
    };
    if (std::all_of(memos.begin(), memos.end(),
                    [&](const TfrxView* v) { return edited(v) == v->font(); }))
        return;
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        for (TfrxView* v : memos)
            v->setFont(edited(v));
    });
}

void PropertyPanel::applyAlignment()
{
    if (m_loading || !m_view || m_view->kind() != Frx::Kind::Memo)
        return;
    const QList<TfrxView*> memos = targets(true);
    const auto h = Frx::HAlign(m_hAlign->currentIndex());
    const auto vAlign = Frx::VAlign(m_vAlign->currentIndex());
    if (std::all_of(memos.begin(), memos.end(), [&](const TfrxView* v) {
            const auto* memo = static_cast<const TfrxMemoView*>(v);
            return h == memo->hAlign() && vAlign == memo->vAlign();
        }))
        return;
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        for (TfrxView* v : memos) {
            static_cast<TfrxMemoView*>(v)->setHAlign(h);
            static_cast<TfrxMemoView*>(v)->setVAlign(vAlign);
        }
    });
}

void PropertyPanel::applyDataSource()
{
    if (m_loading || !m_view || m_view->kind() != Frx::Kind::Band)
        return;
    const QString name = m_dataSource->currentText();
    if (name == m_view->prop(QStringLiteral("DataSetName")))
        return;
    TfrxView* v = m_view;
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        // The component reference would name the old source; the name alone decides now.
        v->removeProp(QStringLiteral("DataSet"));
        v->setDataSetName(name);
    });
}

void PropertyPanel::applyFrame()
{
    if (m_loading || !m_view)
        return;
    const int bits[4] = {Frx::FrameLeft, Frx::FrameRight, Frx::FrameTop, Frx::FrameBottom};
    int sides = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_frameSides[i]->isChecked())
            sides |= bits[i];
    }
    const double width = pxFrom(m_frameWidth->value(), m_view->frame().width);
    const QList<TfrxView*> objects = multiple() ? targets(false) : QList<TfrxView*>{m_view};
    const auto unchanged = [&](const TfrxView* v) {
        const bool isLine = v->kind() == Frx::Kind::Line;
        return (isLine || sides == v->frame().sides) && width == v->frame().width;
    };
    if (std::all_of(objects.begin(), objects.end(), unchanged))
        return;
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        for (TfrxView* v : objects) {
            if (v->kind() != Frx::Kind::Line)
                v->setFrameSides(sides);
            v->setFrameWidth(width);
        }
    });
}
