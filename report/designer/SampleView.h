#pragma once

#include <QImage>
#include <QWidget>

class DesignerDocument;
class QLabel;
class QSpinBox;
class QTimer;

// The label as it prints with sample data: the request's records one at a time (the
// navigator picks which), drawn by the output's own code. Texts whose content does not fit
// their box are outlined in red. Follows the document's changes a moment after they stop.
class SampleView : public QWidget
{
    Q_OBJECT

public:
    explicit SampleView(DesignerDocument& document, QWidget* parent = nullptr);

    // Draws the chosen record's label again now.
    void refresh();
    QImage image() const { return m_image; }
    // Texts of the shown label that do not fit their box.
    int overflowCount() const { return m_overflow; }
    QString problem() const { return m_problem; }
    QSpinBox* recordEdit() const { return m_record; }

private:
    DesignerDocument& m_document;
    QSpinBox* m_record = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_note = nullptr;
    QTimer* m_delay = nullptr;
    QImage m_image;
    int m_overflow = 0;
    QString m_problem;
};
