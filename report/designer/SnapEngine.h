#pragma once

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <vector>

// Where dragged objects land: at other objects' edges and centres, at the label's centre
// (with a guide line showing which) or else on the grid. All values are scene pixels; the
// grid starts at the printable area's corner.
class SnapEngine
{
public:
    struct Result
    {
        QPointF delta;
        QList<QLineF> guides;
    };

    void setGrid(const QPointF& origin, double step);
    double gridStep() const { return m_step; }
    QPointF gridOrigin() const { return m_origin; }
    void setGridSnap(bool on) { m_gridSnap = on; }
    bool gridSnap() const { return m_gridSnap; }
    void setObjectSnap(bool on) { m_objectSnap = on; }
    bool objectSnap() const { return m_objectSnap; }

    // Boxes that others snap to, the label's paper (its centre is a target too; guides span
    // it).
    void setTargets(const QList<QRectF>& boxes, const QRectF& paper);
    void clearTargets();

    // The move of box by delta after snapping; free (Alt held) leaves it as it is.
    Result snapMove(const QRectF& box, const QPointF& delta, double tolerance, bool free) const;
    // A single point (a dragged edge or corner, a drawn line's end).
    Result snapPoint(const QPointF& point, double tolerance, bool free) const;
    // The nearest grid value on one axis.
    double gridValue(double v, double origin) const;

private:
    // The correction that brings one of values onto a target; false when none is close.
    bool snapAxis(const std::vector<double>& targets, const double* values, int count,
                  double tolerance, double* correction, double* at) const;

    QPointF m_origin;
    double m_step = 0;
    bool m_gridSnap = true;
    bool m_objectSnap = true;
    std::vector<double> m_xs;
    std::vector<double> m_ys;
    QRectF m_paper;
};
