/*
 * Builds a dialog that offers a report's fields, variables and functions as a tree and turns the
 * chosen leaf into expression text. The constructor fills the tree once; a leaf carries its
 * expression as item data, which chosenExpression reads back for inserting or picking. The static
 * pick and edit are the entry points: they run the dialog modally, or pass the question to the
 * answerer when one is set, and report cancelling as an empty string or as nullopt.
 */
#include "report/designer/ExpressionEditor.h"

#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"
#include "report/designer/DataTree.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Shared by pick and edit. While it is empty the real dialog opens; once set it stays until
// SetAnswerer replaces it, and setting an empty function brings the dialog back.
ExpressionEditor::Answerer answerer;
constexpr int ExpressionRole = Qt::UserRole + 1;

// Functions every expression may call, with what they are for.
struct BuiltIn
{
    const char* call;
    const char* what;
};
// The call serves as the tree title and, in square brackets, as the inserted text, so the gaps
// around the commas are left for the user to fill.
const BuiltIn builtIns[] = {
    {"FormatFloat('0.00', )", "数字按格式显示"},
    {"FormatDateTime('yyyy-mm-dd', )", "日期按格式显示"},
    {"Date", "今天的日期"},
    {"Now", "现在的日期和时间"},
    {"Copy(, 1, 10)", "取一段文字"},
    {"Trim()", "去掉首尾空格"},
    {"UpperCase()", "转成大写"},
    {"IntToStr()", "整数转文字"},
    {"FloatToStr()", "数字转文字"},
    {"IIF(, , )", "按条件取两个值之一"},
};

// Only items made here carry ExpressionRole data. Headings lack it, which is how chosenExpression
// tells them from leaves.
QTreeWidgetItem* leaf(QTreeWidgetItem* parent, const QString& title, const QString& expression,
                      const QString& tip = QString())
{
    auto* item = new QTreeWidgetItem(parent, QStringList{title});
    item->setData(0, ExpressionRole, expression);
    item->setToolTip(0, tip.isEmpty() ? expression : tip + QStringLiteral("：") + expression);
    return item;
}
} // namespace

ExpressionEditor::ExpressionEditor(const TfrxReport& report, const QString& text, bool picker,
                                   QWidget* parent)
    : QDialog(parent), m_picker(picker)
{
    setWindowTitle(picker ? QStringLiteral("插入字段、变量或函数")
                          : QStringLiteral("表达式编辑器"));
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderLabel(QStringLiteral("数据源、变量和函数"));
    fill(report);
    // The text box and the insert button exist in picker mode too, merely hidden, so text() and
    // insertChosen have a widget to work on in both modes.
    m_text = new QPlainTextEdit(this);
    m_text->setPlainText(text);
    m_text->setVisible(!picker);
    auto* insert = new QPushButton(QStringLiteral("插入"), this);
    insert->setVisible(!picker);
    connect(insert, &QPushButton::clicked, this, &ExpressionEditor::insertChosen);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (chosenExpression().isEmpty())
            return;
        if (m_picker)
            accept();
        else
            insertChosen();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(m_tree, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_text, 1);
    right->addWidget(insert);
    row->addLayout(right, picker ? 0 : 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    resize(picker ? 360 : 720, 460);
}

void ExpressionEditor::fill(const TfrxReport& report)
{
    auto* sources = new QTreeWidgetItem(m_tree, QStringList{QStringLiteral("数据源")});
    for (TfrxDBDataset* ds : report.DataSets().dataSources()) {
        auto* source = new QTreeWidgetItem(sources, QStringList{ds->UserName()});
        for (const QString& field : ds->FieldNames())
            leaf(source, field, DataTree::fieldExpression(ds->UserName(), field));
    }
    auto* variables = new QTreeWidgetItem(m_tree, QStringList{QStringLiteral("变量")});
    // Variables belong to a category by position: those listed before the first category hang
    // directly under the variables node, and a category takes the ones after it until the next
    // category.
    QTreeWidgetItem* category = variables;
    for (int i = 0; i < report.Variables().Count(); ++i) {
        const QString name = report.Variables().Items(i).name;
        if (TfrxVariables::IsCategory(name))
            category = new QTreeWidgetItem(variables, QStringList{name.trimmed()});
        else
            leaf(category, name, QStringLiteral("[%1]").arg(name));
    }
    auto* functions = new QTreeWidgetItem(m_tree, QStringList{QStringLiteral("函数")});
    for (const BuiltIn& f : builtIns) {
        const QString call = QString::fromUtf8(f.call);
        leaf(functions, call, QStringLiteral("[%1]").arg(call), QString::fromUtf8(f.what));
    }
    const TfrxFunctionList& announced = report.Functions();
    for (int i = 0; i < announced.Count(); ++i) {
        const auto& f = announced.Items(i);
        // The title shows the full declaration, but only the name with empty parentheses is
        // inserted.
        leaf(functions, f.declaration, QStringLiteral("[%1()]").arg(f.name), f.description);
    }
    m_tree->expandAll();
}

// Empty without a current item, and also on a heading, whose missing data converts to an empty
// string.
QString ExpressionEditor::chosenExpression() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, ExpressionRole).toString() : QString();
}

QString ExpressionEditor::text() const
{
    return m_text->toPlainText();
}

void ExpressionEditor::insertChosen()
{
    const QString expression = chosenExpression();
    // Goes in at the cursor and replaces the selected text if there is any.
    if (!expression.isEmpty())
        m_text->insertPlainText(expression);
    m_text->setFocus();
}

QString ExpressionEditor::pick(QWidget* parent, const TfrxReport& report)
{
    // A nullopt from the answerer becomes an empty string, so callers see cancelling and accepting
    // on a heading alike.
    if (answerer)
        return answerer(true, QString()).value_or(QString());
    ExpressionEditor editor(report, QString(), true, parent);
    return editor.exec() == QDialog::Accepted ? editor.chosenExpression() : QString();
}

std::optional<QString> ExpressionEditor::edit(QWidget* parent, const TfrxReport& report,
                                              const QString& text)
{
    if (answerer)
        return answerer(false, text);
    ExpressionEditor editor(report, text, false, parent);
    // Cancelling is kept apart from an empty text, which is a valid result of editing.
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    return editor.text();
}

void ExpressionEditor::SetAnswerer(Answerer a)
{
    answerer = std::move(a);
}
