#pragma once

#include <QWidget>

class DesignerDocument;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class TfrxView;

// The barcode part of the property panel: kind (through the chooser), readable text, check
// digit, module width and rotation. Each change is one undoable edit.
class BarcodeEditor : public QWidget
{
    Q_OBJECT

public:
    explicit BarcodeEditor(DesignerDocument& document, QWidget* parent = nullptr);

    // Shows view's barcode settings; hidden for anything that is no barcode.
    void setView(TfrxView* view);

    QPushButton* typeButton() const { return m_type; }
    QCheckBox* showTextEdit() const { return m_showText; }
    QCheckBox* checkDigitEdit() const { return m_checkDigit; }
    QDoubleSpinBox* zoomEdit() const { return m_zoom; }
    QComboBox* rotationEdit() const { return m_rotation; }

private:
    void chooseType();
    void apply();

    DesignerDocument& m_document;
    TfrxView* m_view = nullptr;
    bool m_loading = false;
    QPushButton* m_type = nullptr;
    QCheckBox* m_showText = nullptr;
    QCheckBox* m_checkDigit = nullptr;
    QDoubleSpinBox* m_zoom = nullptr;
    QComboBox* m_rotation = nullptr;
};
