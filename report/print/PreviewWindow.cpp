#include "report/print/PreviewWindow.h"

#include "report/print/PageView.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

PreviewWindow::PreviewWindow(const std::vector<PreparedPage>& pages, QWidget* parent)
    : QDialog(parent), m_pages(pages)
{
    setWindowTitle(QStringLiteral("预览"));
    auto* print = new QPushButton(QStringLiteral("打印"), this);
    auto* exportButton = new QPushButton(QStringLiteral("导出PDF"), this);
    m_previous = new QPushButton(QStringLiteral("上一页"), this);
    m_next = new QPushButton(QStringLiteral("下一页"), this);
    auto* zoomIn = new QPushButton(QStringLiteral("放大"), this);
    auto* zoomOut = new QPushButton(QStringLiteral("缩小"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    m_pageLabel = new QLabel(this);

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(print), static_cast<QWidget*>(exportButton),
                       static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_pageLabel),
                       static_cast<QWidget*>(m_next), static_cast<QWidget*>(zoomOut),
                       static_cast<QWidget*>(zoomIn)}) {
        buttons->addWidget(w);
    }
    buttons->addStretch();
    buttons->addWidget(close);

    m_view = new PageView;
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_view);
    scroll->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(scroll);
    resize(900, 700);

    connect(print, &QPushButton::clicked, this, [this] {
        if (m_print)
            m_print();
    });
    connect(exportButton, &QPushButton::clicked, this, &PreviewWindow::exportPdf);
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_index - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_index + 1); });
    connect(zoomIn, &QPushButton::clicked, this,
            [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    connect(zoomOut, &QPushButton::clicked, this,
            [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    print->setEnabled(!m_pages.empty());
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
    updateButtons();
}

void PreviewWindow::updateButtons()
{
    const int count = int(m_pages.size());
    m_pageLabel->setText(QStringLiteral("第 %1 / %2 页").arg(count ? m_index + 1 : 0).arg(count));
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < count);
}

void PreviewWindow::exportPdf()
{
    if (!m_export)
        return;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), QString(),
                                                QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    m_export(path);
}
