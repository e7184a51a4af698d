#pragma once

#include <QList>
#include <QString>

class QSplitter;

// What the designer's view looked like when it was last closed: the zoom and the sizes of
// its panels, kept per user ($XDG_CONFIG_HOME/ferrovane/designer.ini).
class ViewMemory
{
public:
    // 0 when nothing is remembered.
    static double zoom();
    static void restore(const QString& key, QSplitter& splitter);
    static void remember(double zoom, const QList<QPair<QString, const QSplitter*>>& splitters);
};
