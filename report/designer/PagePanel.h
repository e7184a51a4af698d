#pragma once

#include <QWidget>

class DesignerDocument;
class QDoubleSpinBox;
class TfrxReportPage;

// Paper size and margins (millimetres) of the page shown, when no object is selected.
// Each finished edit is one undoable change; a label's size is set here.
class PagePanel : public QWidget
{
    Q_OBJECT

public:
    explicit PagePanel(DesignerDocument& document, QWidget* parent = nullptr);

    TfrxReportPage* page() const { return m_page; }
    void setPage(TfrxReportPage* page);

    QDoubleSpinBox* paperWidthEdit() const { return m_edits[0]; }
    QDoubleSpinBox* paperHeightEdit() const { return m_edits[1]; }
    QDoubleSpinBox* marginEdit(int side) const { return m_edits[2 + side]; } // L, T, R, B

private:
    void apply();

    DesignerDocument& m_document;
    TfrxReportPage* m_page = nullptr;
    bool m_loading = false;
    QDoubleSpinBox* m_edits[6] = {};
};
