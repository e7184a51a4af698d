#pragma once

#include "report/render/PreparedObject.h"

#include <QRectF>

class QPainter;
class TfrxView;

// Draws report objects as the designer shows them. Objects are prepared and painted by the
// output's own code (texts unevaluated, barcodes encoding their stored sample), so what is
// seen is what prints; bands are tinted strips with their caption beside the paper.
class ViewPainter
{
public:
    // Width of the caption column left of the paper.
    static constexpr double CaptionWidth = 96;

    // What view shows in a box of size at the origin (its designed box while not resized).
    // False with the reason when the output could not draw it.
    static bool prepare(const TfrxView& view, const QSizeF& size, PreparedObject* out,
                        QString* error);
    // An object's prepared look; frameless texts also show their box while designing.
    static void paintObject(QPainter& painter, const TfrxView& view, const PreparedObject& object);
    // An object the output cannot draw: its box, name and the reason.
    static void paintPlaceholder(QPainter& painter, const TfrxView& view, const QRectF& box,
                                 const QString& reason);
    static void paintBand(QPainter& painter, const TfrxView& view, const QRectF& box);
    static void paintBandCaption(QPainter& painter, const TfrxView& view, const QRectF& caption);
    static QString bandCaption(const TfrxView& view);
};
