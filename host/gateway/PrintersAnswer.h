#pragma once

#include <QString>

#include <string>

// The body of GET /printers: the printers of this PC as JSON, so a page can show where a
// label will go and why it cannot. Runs on the worker thread; needs no plug-in.
namespace PrintersAnswer {

// {"status":200,"rememberedPrinter":…,"printers":[{"name",…}]} or, when the printer system
// does not answer, status 5000 with the reason in "message". rememberedPrinter is the label
// printer the settings remember ([Setting] LblPrinterName).
std::string json(const QString& rememberedPrinter);

} // namespace PrintersAnswer
