#include "report/print/PreviewWindow.h"

#include "report/print/PageView.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

PreviewWindow::PreviewWindow(const std::vector<PreparedPage>& pages, QWidget* parent)
    : QDialog(parent), m_pages(pages)
{
    setWindowTitle(QStringLiteral("预览"));
    auto* print = new QPushButton(QStringLiteral("打印"), this);
    print->setToolTip(QStringLiteral("打印到记住的打印机"));
    auto* choose = new QPushButton(QStringLiteral("选择打印机…"), this);
    auto* exportButton = new QPushButton(QStringLiteral("导出PDF"), this);
    m_previous = new QPushButton(QStringLiteral("上一页"), this);
    m_next = new QPushButton(QStringLiteral("下一页"), this);
    auto* zoomIn = new QPushButton(QStringLiteral("放大"), this);
    auto* zoomOut = new QPushButton(QStringLiteral("缩小"), this);
    auto* fitPage = new QPushButton(QStringLiteral("适合页面"), this);
    auto* fitWidth = new QPushButton(QStringLiteral("适合宽度"), this);
    auto* actual = new QPushButton(QStringLiteral("100%"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setToolTip(QStringLiteral("Ctrl+滚轮缩放"));
    m_pageLabel = new QLabel(this);

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{print, choose, exportButton, m_previous,
                                                      m_pageLabel, m_next, zoomOut, zoomIn, fitPage,
                                                      fitWidth, actual, m_zoomLabel}) {
        buttons->addWidget(w);
    }
    buttons->addStretch();
    buttons->addWidget(close);

    m_view = new PageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_scroll);
    resize(900, 700);

    connect(print, &QPushButton::clicked, this, [this] {
        if (m_print)
            m_print(false);
    });
    connect(choose, &QPushButton::clicked, this, [this] {
        if (m_print)
            m_print(true);
    });
    connect(exportButton, &QPushButton::clicked, this, &PreviewWindow::exportPdf);
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_index - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_index + 1); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { setManualZoom(m_view->zoom() * 1.25); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { setManualZoom(m_view->zoom() / 1.25); });
    connect(fitPage, &QPushButton::clicked, this, [this] { setFit(Fit::Page); });
    connect(fitWidth, &QPushButton::clicked, this, [this] { setFit(Fit::Width); });
    connect(actual, &QPushButton::clicked, this, [this] { setManualZoom(1.0); });
    connect(m_view, &PageView::zoomedByWheel, this, [this] { setManualZoom(m_view->zoom()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    print->setEnabled(!m_pages.empty());
    choose->setEnabled(!m_pages.empty());
    exportButton->setEnabled(!m_pages.empty());
    showPage(0);
}

void PreviewWindow::showPage(int index)
{
    if (m_pages.empty()) {
        m_view->setPage(nullptr);
        updateButtons();
        return;
    }
    m_index = qBound(0, index, int(m_pages.size()) - 1);
    m_view->setPage(&m_pages[size_t(m_index)]);
    applyFit();
    updateButtons();
}

void PreviewWindow::setFit(Fit fit)
{
    m_fit = fit;
    applyFit();
}

void PreviewWindow::setManualZoom(double zoom)
{
    m_fit = Fit::None;
    m_view->setZoom(zoom);
    updateButtons();
}

void PreviewWindow::applyFit()
{
    if (m_fit != Fit::None) {
        // The room inside the scroll area, less a scroll bar's width when fitting the width
        // of a page longer than the window.
        QSize area = m_scroll->viewport()->size();
        if (m_fit == Fit::Width)
            area.rwidth() -= m_scroll->verticalScrollBar()->sizeHint().width();
        m_view->setZoom(m_view->fitZoom(area, m_fit == Fit::Width));
    }
    updateButtons();
}

QString PreviewWindow::zoomText() const
{
    const QString percent = QStringLiteral("%1%").arg(qRound(m_view->zoom() * 100));
    switch (m_fit) {
    case Fit::Page:
        return QStringLiteral("适合页面 ") + percent;
    case Fit::Width:
        return QStringLiteral("适合宽度 ") + percent;
    case Fit::None:
        break;
    }
    return percent;
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    applyFit();
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    applyFit();
}

void PreviewWindow::updateButtons()
{
    const int count = int(m_pages.size());
    m_pageLabel->setText(QStringLiteral("第 %1 / %2 页").arg(count ? m_index + 1 : 0).arg(count));
    m_zoomLabel->setText(zoomText());
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < count);
}

void PreviewWindow::exportPdf()
{
    if (!m_export)
        return;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), m_exportPath,
                                                QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    m_export(path);
}
