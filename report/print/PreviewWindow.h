#pragma once

#include "report/render/PreparedPage.h"

#include <QDialog>

#include <functional>
#include <vector>

class PageView;
class QLabel;
class QPushButton;
class QScrollArea;

// The preview window: pages one at a time with zoom and page buttons, printing through
// the engine, export of the prepared pages to PDF.
class PreviewWindow : public QDialog
{
    Q_OBJECT

public:
    // choosePrinter: the person asked for the print dialog.
    using PrintHandler = std::function<bool(bool choosePrinter)>;
    using ExportHandler = std::function<bool(const QString& path)>;

    explicit PreviewWindow(const std::vector<PreparedPage>& pages, QWidget* parent = nullptr);

    void setPrintHandler(PrintHandler handler) { m_print = std::move(handler); }
    void setExportHandler(ExportHandler handler) { m_export = std::move(handler); }
    // Where the export dialog starts: folder and file name.
    void setExportPath(const QString& path) { m_exportPath = path; }

    enum class Fit
    {
        Page,  // the whole page in the window
        Width, // the page across the window
        None   // a zoom the person chose
    };
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }
    // "适合页面 80%", "适合宽度 140%", "125%".
    QString zoomText() const;

    int currentPage() const { return m_index; }
    void showPage(int index);
    PageView* pageView() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void exportPdf();
    void updateButtons();
    void applyFit();
    void setManualZoom(double zoom);

    const std::vector<PreparedPage>& m_pages;
    int m_index = 0;
    PageView* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    Fit m_fit = Fit::Page;
    QString m_exportPath;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    PrintHandler m_print;
    ExportHandler m_export;
};
