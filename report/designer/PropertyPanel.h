#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

class ColorCombo;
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
// expression, font (size in pt), alignment, frame (line width in mm) and colours. With
// several objects selected it edits what they share (font, alignment, frame, colours,
// text flags) and the position of the group as a whole. Each finished edit is one
// undoable change of the document.
class PropertyPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyPanel(DesignerDocument& document, QWidget* parent = nullptr);

    TfrxView* view() const { return m_view; }
    // Shows view's properties (nullptr: nothing selected).
    void setView(TfrxView* view);
    // Shows what the views share; the first stands for them where they differ.
    void setViews(const QList<TfrxView*>& views);
    const QList<TfrxView*>& views() const { return m_views; }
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
    ColorCombo* textColorEdit() const { return m_textColor; }
    ColorCombo* fillColorEdit() const { return m_fillColor; }
    ColorCombo* lineColorEdit() const { return m_lineColor; }
    QCheckBox* wordWrapEdit() const { return m_wordWrap; }
    QCheckBox* clipEdit() const { return m_clipped; }
    QCheckBox* shrinkEdit() const { return m_shrink; }
    QDoubleSpinBox* shrinkMinimumEdit() const { return m_shrinkMinimum; }
    QCheckBox* keepAspectEdit() const { return m_keepAspect; }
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
    void applyColor(ColorCombo* edit);
    void applyTextFlags();
    void applyKeepAspect();
    // Fills the editors that several objects share.
    void refreshShared();
    bool multiple() const { return m_views.size() > 1; }
    // Views of kind among the shown ones (all of them for Kind::View).
    QList<TfrxView*> targets(bool memosOnly) const;
    QDoubleSpinBox* newSpin(double min, double max);

    DesignerDocument& m_document;
    TfrxView* m_view = nullptr;
    QList<TfrxView*> m_views;
    QRectF m_groupBox; // the views' common box while several are shown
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
    ColorCombo* m_textColor = nullptr;
    ColorCombo* m_fillColor = nullptr;
    ColorCombo* m_lineColor = nullptr;
    QCheckBox* m_wordWrap = nullptr;
    QCheckBox* m_clipped = nullptr;
    QCheckBox* m_shrink = nullptr;
    QDoubleSpinBox* m_shrinkMinimum = nullptr; // points
    QCheckBox* m_keepAspect = nullptr;
};
