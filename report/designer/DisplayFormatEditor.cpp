/*
 * Lets the user choose how a memo shows its value, by a preset or by a format kind plus format
 * string, with a sample below. setView() loads the memo's format into the fields and hides the
 * editor for anything that is not a memo. A chosen preset only fills the two fields, then takes
 * the same path as a manual change: apply() refreshes the sample and writes through the document
 * if the format differs. Typing updates the sample alone; the report changes when editing
 * finishes.
 */
#include "report/designer/DisplayFormatEditor.h"

#include "report/core/TfrxMemoView.h"
#include "report/designer/DesignerDocument.h"
#include "report/script/DisplayFormat.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
Frx::DisplayFormat format(Frx::FormatKind kind, const char* formatStr)
{
    // isSet separates these entries from the default-constructed one that stands for no format.
    // The string is read as UTF-8 because one date preset holds Chinese literals.
    Frx::DisplayFormat f;
    f.kind = kind;
    f.formatStr = QString::fromUtf8(formatStr);
    f.isSet = true;
    return f;
}

// Indexed by Frx::FormatKind: the combo's index is cast straight to the enum and back, so the
// order here must follow the enum's values.
const QString KindTitles[4] = {QStringLiteral("文本"), QStringLiteral("数字"),
                               QStringLiteral("日期时间"), QStringLiteral("是/否")};
} // namespace

// List positions double as indexes in the preset combo. Titles with a sample date match the moment
// example() formats, 2024-03-05 14:30.
const QList<DisplayFormatEditor::Preset>& DisplayFormatEditor::presets()
{
    using K = Frx::FormatKind;
    static const QList<Preset> list = {
        {QStringLiteral("不格式化"), Frx::DisplayFormat()},
        {QStringLiteral("数字：两位小数"), format(K::Numeric, "%2.2f")},
        {QStringLiteral("数字：一位小数"), format(K::Numeric, "%2.1f")},
        {QStringLiteral("数字：整数"), format(K::Numeric, "%2.0f")},
        {QStringLiteral("数字：千分位，两位小数"), format(K::Numeric, "%2.2n")},
        {QStringLiteral("货币：¥ 两位小数"), format(K::Numeric, "%2.2m")},
        {QStringLiteral("百分比：两位小数"), format(K::Numeric, "0.00%")},
        {QStringLiteral("日期：2024-03-05"), format(K::DateTime, "yyyy-mm-dd")},
        {QStringLiteral("日期：2024年3月5日"), format(K::DateTime, "yyyy'年'm'月'd'日'")},
        {QStringLiteral("日期：2024/03/05"), format(K::DateTime, "yyyy/mm/dd")},
        {QStringLiteral("日期时间：2024-03-05 14:30"), format(K::DateTime, "yyyy-mm-dd hh:nn")},
        {QStringLiteral("时间：14:30:00"), format(K::DateTime, "hh:nn:ss")},
    };
    return list;
}

QString DisplayFormatEditor::example(const Frx::DisplayFormat& f, double number)
{
    DisplayFormat engine;
    // Converted by number, so both Kind enums must keep the same values in the same order.
    engine.kind = DisplayFormat::Kind(int(f.kind));
    engine.formatStr = f.formatStr;
    // The engine takes a single character, so only the first of a longer separator counts; an
    // empty one leaves the engine's default.
    if (!f.decimalSeparator.isEmpty())
        engine.decimalSeparator = f.decimalSeparator.at(0);
    if (!f.thousandSeparator.isEmpty())
        engine.thousandSeparator = f.thousandSeparator.at(0);
    const ScriptValue value =
        f.kind == Frx::FormatKind::DateTime
            ? ScriptValue::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30)))
            : ScriptValue::fromFloat(number);
    QString text;
    QString error;
    if (!engine.apply(value, FormatSettings(), &text, &error))
        return QStringLiteral("格式无法使用：") + error;
    return text;
}

DisplayFormatEditor::DisplayFormatEditor(DesignerDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    m_preset = new QComboBox(this);
    for (const Preset& p : presets())
        m_preset->addItem(p.title);
    // Added after the presets, so its index equals presets().size(): 12 with the present list.
    m_preset->addItem(QStringLiteral("自定义"));
    form->addRow(QStringLiteral("显示格式"), m_preset);
    m_kind = new QComboBox(this);
    for (const QString& title : KindTitles)
        m_kind->addItem(title);
    form->addRow(QStringLiteral("格式类型"), m_kind);
    m_formatStr = new QLineEdit(this);
    m_formatStr->setPlaceholderText(QStringLiteral("如 %2.2f、#,##0.00、yyyy-mm-dd"));
    form->addRow(QStringLiteral("格式串"), m_formatStr);
    m_example = new QLabel(this);
    form->addRow(QStringLiteral("示例"), m_example);
    connect(m_preset, &QComboBox::activated, this, &DisplayFormatEditor::presetChosen);
    connect(m_kind, &QComboBox::activated, this, &DisplayFormatEditor::apply);
    connect(m_formatStr, &QLineEdit::textEdited, this, &DisplayFormatEditor::showExample);
    connect(m_formatStr, &QLineEdit::editingFinished, this, &DisplayFormatEditor::apply);
    // Starts hidden, until a memo is set.
    setView(nullptr);
}

void DisplayFormatEditor::setView(TfrxView* view)
{
    // The kind test is what the static_casts to TfrxMemoView in the other methods rely on. The
    // view is held as a plain pointer, so set another or null before it is destroyed.
    m_view = view && view->kind() == Frx::Kind::Memo ? view : nullptr;
    setVisible(m_view != nullptr);
    if (!m_view)
        return;
    m_loading = true;
    const Frx::DisplayFormat f = static_cast<TfrxMemoView*>(m_view)->displayFormat();
    m_kind->setCurrentIndex(int(f.kind));
    m_formatStr->setText(f.formatStr);
    // Falls back to the custom entry when no preset has both this kind and this string; separators
    // are not compared.
    int preset = m_preset->count() - 1;
    for (int i = 0; i < presets().size(); ++i) {
        const Frx::DisplayFormat& p = presets().at(i).format;
        if (p.kind == f.kind && p.formatStr == f.formatStr)
            preset = i;
    }
    m_preset->setCurrentIndex(preset);
    m_loading = false;
    showExample();
}

// Starts from the memo's own format, so the separators, which have no field here, survive a change
// of kind or string. Needs m_view to be set; both callers check it first.
Frx::DisplayFormat DisplayFormatEditor::edited() const
{
    Frx::DisplayFormat f = static_cast<TfrxMemoView*>(m_view)->displayFormat();
    f.kind = Frx::FormatKind(m_kind->currentIndex());
    f.formatStr = m_formatStr->text();
    return f;
}

void DisplayFormatEditor::presetChosen(int index)
{
    // The custom entry lies past the list and changes nothing: the fields keep their values as a
    // starting point.
    if (index < 0 || index >= presets().size())
        return;
    // Holds apply() off until both fields are filled, so that a new kind is not stored with the
    // old string.
    m_loading = true;
    m_kind->setCurrentIndex(int(presets().at(index).format.kind));
    m_formatStr->setText(presets().at(index).format.formatStr);
    m_loading = false;
    apply();
}

void DisplayFormatEditor::showExample()
{
    if (!m_view)
        return;
    const Frx::DisplayFormat f = edited();
    m_example->setText(f.kind == Frx::FormatKind::Text ? QStringLiteral("（按原样打印）")
                                                       : example(f));
}

void DisplayFormatEditor::apply()
{
    if (m_loading || !m_view)
        return;
    showExample();
    auto* memo = static_cast<TfrxMemoView*>(m_view);
    const Frx::DisplayFormat before = memo->displayFormat();
    Frx::DisplayFormat f = edited();
    // editingFinished can also come without a change, for instance on Enter; the document is then
    // left alone. Kind and string suffice, as edited() copies the rest from the memo.
    if (f.kind == before.kind && f.formatStr == before.formatStr)
        return;
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        if (f.kind == Frx::FormatKind::Text && f.formatStr.isEmpty()) {
            // No format: the format's own default, as if none was ever set.
            for (const char* name :
                 {"DisplayFormat.Kind", "DisplayFormat.FormatStr", "DisplayFormat.DecimalSeparator",
                  "DisplayFormat.ThousandSeparator"})
                memo->removeProp(QLatin1String(name));
        } else {
            memo->setDisplayFormat(f);
        }
    });
}
