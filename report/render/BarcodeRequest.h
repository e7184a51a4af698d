#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// What a barcode object asks the drawer for: symbology by its label-format name, the data
// and the options that change the symbol. Sizes are report pixels (1/96 inch).
struct BarcodeRequest
{
    QString barType;   // "bcCode128", "bcCodeEAN13", "bcCodeQR", ... or its enumeration number
    int symbology = 0; // an encoder symbology number, for objects that store one; else barType
    QString data;
    bool calcCheckSum = true;
    bool showText = true;
    double zoom = 1.0;       // 1D: width of the narrowest module in pixels
    double wideBarRatio = 2; // two-width symbologies: wide to narrow, held to 2..3
    double moduleSize = 4.0; // 2D: edge of one module in pixels
    int errorLevel = -1;  // QR 0..3 (L, M, Q, H), PDF417 0..8, Aztec percent; -1: symbology default
    int quietZone = 0;    // 2D: modules of white around the symbol
    bool autoSize = true; // false: the symbol is stretched to the object's box
    QFont font;
    QColor color = Qt::black;
};
