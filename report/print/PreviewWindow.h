#pragma once

#include "report/render/PreparedPage.h"

#include <QDialog>

#include <functional>
#include <vector>

class PageView;
class QLabel;
class QPushButton;

// The preview window: pages one at a time with zoom and page buttons, printing through
// the engine, export of the prepared pages to PDF.
class PreviewWindow : public QDialog
{
    Q_OBJECT

public:
    using PrintHandler = std::function<bool()>;
    using ExportHandler = std::function<bool(const QString& path)>;

    explicit PreviewWindow(const std::vector<PreparedPage>& pages, QWidget* parent = nullptr);

    void setPrintHandler(PrintHandler handler) { m_print = std::move(handler); }
    void setExportHandler(ExportHandler handler) { m_export = std::move(handler); }

    int currentPage() const { return m_index; }
    void showPage(int index);
    PageView* pageView() const { return m_view; }

private:
    void exportPdf();
    void updateButtons();

    const std::vector<PreparedPage>& m_pages;
    int m_index = 0;
    PageView* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    PrintHandler m_print;
    ExportHandler m_export;
};
