#pragma once

#include <QDialog>
#include <QList>
#include <QSizeF>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class TfrxReportPage;

// One label's stock: the size of a label (millimetres, as the stock is sold), how it runs
// through the printer, margins inside the paper and how many labels sit across the roll.
// The paper is the row of labels: columns × width plus the gaps between them, one label
// high; a data band prints one record per label, across the row first.
struct LabelSetup
{
    double widthMm = 60;
    double heightMm = 40;
    bool landscape = false; // the stock turned: width and height swap on the page
    double leftMm = 0;
    double topMm = 0;
    double rightMm = 0;
    double bottomMm = 0;
    int columns = 1;
    double columnGapMm = 0;

    // The common label stock sizes, width × height in millimetres.
    static const QList<QSizeF>& stockSizes();
    // The paper as oriented on the page.
    QSizeF paperSizeMm() const;
    // Empty when the setup can be laid out, else why not (in Chinese).
    QString problem() const;

    static LabelSetup fromPage(const TfrxReportPage& page);
    // Paper, margins and orientation of the page; data bands get the columns and the
    // printable width, bands taller than the printable area shrink to it.
    void applyTo(TfrxReportPage& page) const;
};

// The label setup dialog: stock sizes, custom size, orientation, margins, labels across.
class LabelSetupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LabelSetupDialog(const LabelSetup& setup, QWidget* parent = nullptr);

    LabelSetup setup() const;

    // Shows the dialog (or the test answerer) on setup; true with the new values on 确定.
    static bool ask(QWidget* parent, LabelSetup* setup);
    // Tests answer the dialog: the answerer edits the setup and returns true for 确定.
    using Answerer = std::function<bool(LabelSetup* setup)>;
    static void SetAnswerer(Answerer answerer);

    QComboBox* stockEdit() const { return m_stock; }

public slots:
    void accept() override;

private:
    void stockChosen(int index);
    void updateSummary();

    QComboBox* m_stock = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QComboBox* m_orientation = nullptr;
    QDoubleSpinBox* m_margins[4] = {};
    QSpinBox* m_columns = nullptr;
    QDoubleSpinBox* m_gap = nullptr;
    QLabel* m_summary = nullptr;
    bool m_loading = false;
};
