#pragma once

class QPainter;

// The dots of the device a painter draws on, for output that must land on whole dots
// (barcode modules, hairlines on label printers).
class DeviceGrid
{
public:
    // Size of one device dot in the painter's units, or 0 for vector output (a PDF file,
    // an unknown device), whose widths stay exact.
    static double dotSize(const QPainter& painter);
    // width rounded to the nearest whole number of dots, at least one.
    static double snap(double width, double dot);
    // A barcode module rounded to whole dots for a symbol count modules wide: to the
    // nearest, but down where rounding up would make the symbol more than one module wider
    // than designed; at least one dot.
    static double snapModule(double module, double dot, double count);

    // Set true on a QPdfWriter whose resolution is a printer's: its units are the printer's
    // dots, and output lands on them as on a printer.
    static constexpr const char* PrinterDotsProperty = "ferrovanePrinterDots";
};
