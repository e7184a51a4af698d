#pragma once

#include "report/render/PreparedPage.h"

#include <QWidget>

// Shows one prepared page on screen at a zoom factor, paper white on the window's grey.
class PageView : public QWidget
{
    Q_OBJECT

public:
    explicit PageView(QWidget* parent = nullptr);

    void setPage(const PreparedPage* page);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    QSize sizeHint() const override;
    // The zoom at which the page fits into area whole, or across its width.
    double fitZoom(const QSize& area, bool widthOnly) const;

signals:
    // Ctrl+wheel asked for another zoom (already applied).
    void zoomedByWheel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const PreparedPage* m_page = nullptr;
    double m_zoom = 1.0;
};
