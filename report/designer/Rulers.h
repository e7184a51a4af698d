#pragma once

#include <QWidget>

class QGraphicsView;

// A millimetre ruler along one edge of the page view, counted from the paper's corner,
// with the pointer's place marked. It follows the view's zoom and scrolling.
class Ruler : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Thickness = 20;

    Ruler(Qt::Orientation orientation, QGraphicsView& view, QWidget* parent = nullptr);

    // The pointer in paper pixels (a scene position).
    void setPointer(const QPointF& paperPos);
    double pointerMm() const { return m_pointerMm; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Ruler coordinate of a paper position in millimetres.
    double place(double mm) const;

    Qt::Orientation m_orientation;
    QGraphicsView& m_view;
    double m_pointerMm = 0;
    bool m_hasPointer = false;
};
