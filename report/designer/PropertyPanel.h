#pragma once

#include <QWidget>

class DesignerDocument;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class BarcodeEditor;
class DisplayFormatEditor;
class TfrxView;

// Properties of the selected object: its kind, name, position and size (mm), text or
// expression, font (size in pt), alignment and frame (line width in mm). Each finished edit is one
// undoable change of the document.
class PropertyPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyPanel(DesignerDocument& document, QWidget* parent = nullptr);

    TfrxView* view() const { return m_view; }
    // Shows view's properties (nullptr: nothing selected).
    void setView(TfrxView* view);
    // Reads the shown object's values again.
    void refresh();
    // Applies text typed but not yet applied (before saving, closing, previewing).
    void applyPending() { applyText(); }
    // Puts a field, variable or function into the shown text at its cursor and applies it.
    void insertAtCursor(const QString& expression);

    QLineEdit* nameEdit() const { return m_name; }
    QDoubleSpinBox* leftEdit() const { return m_left; }
    QDoubleSpinBox* topEdit() const { return m_top; }
    QDoubleSpinBox* widthEdit() const { return m_width; }
    QDoubleSpinBox* heightEdit() const { return m_height; }
    QPlainTextEdit* textEdit() const { return m_text; }
    QPushButton* applyTextButton() const { return m_applyText; }
    QPushButton* insertFieldButton() const { return m_insertField; }
    QPushButton* expressionButton() const { return m_editExpression; }
    DisplayFormatEditor* formatEditor() const { return m_formatEditor; }
    BarcodeEditor* barcodeEditor() const { return m_barcodeEditor; }
    QComboBox* dataSourceEdit() const { return m_dataSource; }
    QComboBox* fontNameEdit() const { return m_fontName; }
    QCheckBox* boldEdit() const { return m_bold; }
    QSpinBox* fontSizeEdit() const { return m_fontSize; } // points
    QLabel* kindLabel() const { return m_class; }         // 文本, 条码 …

private:
    void applyName();
    void applyGeometry();
    void applyText();
    void applyFont();
    void applyAlignment();
    void applyFrame();
    void applyDataSource();
    QDoubleSpinBox* newSpin(double min, double max);

    DesignerDocument& m_document;
    TfrxView* m_view = nullptr;
    bool m_loading = false;
    QLabel* m_class = nullptr;
    QLineEdit* m_name = nullptr;
    QDoubleSpinBox* m_left = nullptr;
    QDoubleSpinBox* m_top = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QLabel* m_textLabel = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_applyText = nullptr;
    QPushButton* m_insertField = nullptr;
    QPushButton* m_editExpression = nullptr;
    DisplayFormatEditor* m_formatEditor = nullptr;
    BarcodeEditor* m_barcodeEditor = nullptr;
    QComboBox* m_fontName = nullptr;
    QSpinBox* m_fontSize = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QComboBox* m_hAlign = nullptr;
    QComboBox* m_vAlign = nullptr;
    QCheckBox* m_frameSides[4] = {};
    QDoubleSpinBox* m_frameWidth = nullptr;
    QWidget* m_textGroup = nullptr;
    QComboBox* m_dataSource = nullptr;
};
