#pragma once

#include "report/render/BarcodeRequest.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Our drawing interface for barcodes: encode once, then ask for the natural size and draw
// into any painter whose unit is one report pixel. Keeps the encoder library out of the
// layout and painting code.
class BarcodeDrawer
{
public:
    virtual ~BarcodeDrawer() = default;

    // Encodes the request; false with a reason when the data does not fit the symbology.
    virtual bool encode(const BarcodeRequest& request, QString* error) = 0;
    // Size the symbol wants at rotation 0 (modules times module size, plus the text).
    virtual QSizeF naturalSize() const = 0;
    // Number of modules across the symbol (without quiet zones).
    virtual int moduleCount() const = 0;
    // Human-readable text as the symbology prints it (check digits included).
    virtual QString humanReadableText() const = 0;
    // Draws the encoded symbol into box, rotated by rotation degrees (0, 90, 180, 270).
    virtual void draw(QPainter& painter, const QRectF& box, int rotation) const = 0;
};
