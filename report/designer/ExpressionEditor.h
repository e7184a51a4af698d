#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TfrxReport;

// The expression editor: the report's data sources with their fields, its variables and
// the functions an expression may call, beside the text being edited. A double-click (or
// 插入) puts the chosen item at the cursor; as a picker it hands back one item instead.
class ExpressionEditor : public QDialog
{
    Q_OBJECT

public:
    ExpressionEditor(const TfrxReport& report, const QString& text, bool picker,
                     QWidget* parent = nullptr);

    QString text() const;
    // What the chosen tree item inserts: [Source."Field"], [Variable], [Function()].
    QString chosenExpression() const;
    QTreeWidget* tree() const { return m_tree; }
    QPlainTextEdit* textEdit() const { return m_text; }

    // A field, variable or function to insert; empty when cancelled.
    static QString pick(QWidget* parent, const TfrxReport& report);
    // The text after editing; nullopt when cancelled.
    static std::optional<QString> edit(QWidget* parent, const TfrxReport& report,
                                       const QString& text);
    // Tests answer both: picker true for pick(); the answer replaces the dialog's.
    using Answerer = std::function<std::optional<QString>(bool picker, const QString& text)>;
    static void SetAnswerer(Answerer answerer);

private:
    void fill(const TfrxReport& report);
    void insertChosen();

    QTreeWidget* m_tree = nullptr;
    QPlainTextEdit* m_text = nullptr;
    bool m_picker = false;
};
