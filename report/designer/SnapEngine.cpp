#include "report/designer/SnapEngine.h"

#include <algorithm>
#include <cmath>

void SnapEngine::setGrid(const QPointF& origin, double step)
{
    m_origin = origin;
    m_step = step > 0 ? step : 0;
}

void SnapEngine::clearTargets()
{
    m_xs.clear();
    m_ys.clear();
}

void SnapEngine::setTargets(const QList<QRectF>& boxes, const QRectF& paper)
{
    m_paper = paper;
    m_xs.clear();
    m_ys.clear();
    m_xs.reserve(size_t(boxes.size()) * 3 + 1);
    m_ys.reserve(size_t(boxes.size()) * 3 + 1);
    for (const QRectF& b : boxes) {
        m_xs.insert(m_xs.end(), {b.left(), b.center().x(), b.right()});
        m_ys.insert(m_ys.end(), {b.top(), b.center().y(), b.bottom()});
    }
    if (!paper.isEmpty()) {
        m_xs.push_back(paper.center().x());
        m_ys.push_back(paper.center().y());
    }
    std::sort(m_xs.begin(), m_xs.end());
    std::sort(m_ys.begin(), m_ys.end());
}

double SnapEngine::gridValue(double v, double origin) const
{
    if (m_step <= 0)
        return v;
    return origin + std::round((v - origin) / m_step) * m_step;
}

bool SnapEngine::snapAxis(const std::vector<double>& targets, const double* values, int count,
                          double tolerance, double* correction, double* at) const
{
    bool found = false;
    double best = tolerance;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        // Sorted targets: only the neighbours of v can be the nearest.
        auto it = std::lower_bound(targets.begin(), targets.end(), v);
        for (auto c : {it, it == targets.begin() ? targets.end() : it - 1}) {
            if (c == targets.end())
                continue;
            const double d = std::abs(*c - v);
            if (d <= best) {
                best = d;
                *correction = *c - v;
                *at = *c;
                found = true;
            }
        }
    }
    return found;
}

SnapEngine::Result SnapEngine::snapMove(const QRectF& box, const QPointF& delta, double tolerance,
                                        bool free) const
{
    Result result{delta, {}};
    if (free)
        return result;
    const QRectF moved = box.translated(delta);
    const double xs[3] = {moved.left(), moved.center().x(), moved.right()};
    const double ys[3] = {moved.top(), moved.center().y(), moved.bottom()};
    double correction = 0;
    double at = 0;
    if (m_objectSnap && snapAxis(m_xs, xs, 3, tolerance, &correction, &at)) {
        result.delta.rx() += correction;
        result.guides << QLineF(at, m_paper.top(), at, m_paper.bottom());
    } else if (m_gridSnap && m_step > 0) {
        result.delta.rx() += gridValue(moved.left(), m_origin.x()) - moved.left();
    }
    if (m_objectSnap && snapAxis(m_ys, ys, 3, tolerance, &correction, &at)) {
        result.delta.ry() += correction;
        result.guides << QLineF(m_paper.left(), at, m_paper.right(), at);
    } else if (m_gridSnap && m_step > 0) {
        result.delta.ry() += gridValue(moved.top(), m_origin.y()) - moved.top();
    }
    return result;
}

SnapEngine::Result SnapEngine::snapPoint(const QPointF& point, double tolerance, bool free) const
{
    const Result r = snapMove(QRectF(point, QSizeF(0, 0)), QPointF(0, 0), tolerance, free);
    return r;
}
