#pragma once

#include <QString>

// The resolution a printer really prints at. Where print jobs travel as PDF (CUPS), Qt's
// printer object works at a fixed high resolution of its own and the printer rasterises at
// its own, 203 or 300 dpi for most label printers; barcode modules land on whole dots only
// when the pages are drawn at the printer's resolution.
namespace PrinterResolution {

// Dots per inch of the printer's default resolution as the printer system reports it; 0
// when it does not say (unknown printer, no printer system).
int defaultDpi(const QString& printerName);

} // namespace PrinterResolution
