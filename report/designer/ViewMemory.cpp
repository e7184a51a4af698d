#include "report/designer/ViewMemory.h"

#include <QSettings>
#include <QSplitter>

namespace {
QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ferrovane"),
                     QStringLiteral("designer"));
}
} // namespace

double ViewMemory::zoom()
{
    const double value = settings().value(QStringLiteral("View/Zoom"), 0).toDouble();
    return value >= 0.1 && value <= 10 ? value : 0;
}

void ViewMemory::restore(const QString& key, QSplitter& splitter)
{
    const QByteArray state = settings().value(QStringLiteral("View/") + key).toByteArray();
    if (!state.isEmpty())
        splitter.restoreState(state);
}

void ViewMemory::remember(double zoom, const QList<QPair<QString, const QSplitter*>>& splitters)
{
    QSettings s = settings();
    s.setValue(QStringLiteral("View/Zoom"), zoom);
    for (const auto& [key, splitter] : splitters)
        s.setValue(QStringLiteral("View/") + key, splitter->saveState());
}
