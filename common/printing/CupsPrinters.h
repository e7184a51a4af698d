#pragma once

#include "common/printing/PrinterStatus.h"

#include <QList>
#include <QString>

// Asks the printer system (CUPS on this machine) about its printers. Safe on any thread:
// each thread talks to the scheduler over its own connection.
namespace CupsPrinters {

// The named printer's state; false with a reason when it is not installed or the printer
// system does not answer.
bool status(const QString& name, PrinterStatus* out, QString* error);
// Every printer, the default first flagged; false with a reason when the printer system
// does not answer (an empty list is no failure).
bool all(QList<PrinterStatus>* out, QString* error);
// The default printer's name; empty when there is none.
QString defaultName();

} // namespace CupsPrinters
