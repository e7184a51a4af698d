#pragma once

#include <QString>

// The CUPS queue "PDFFile" that print tests share (tools/start-cups.sh): its file: device
// writes every job over one PDF file.
namespace PdfFileQueue {

// True when CUPS knows the queue (lpstat -p PDFFile); print tests skip without it.
bool isSetUp();

// Where the queue writes.
QString outputPath();

// Once the queue has no pending job and the PDF's text holds marker: that text followed by
// pdfinfo's report on the file. Empty when that does not happen within about 30 seconds.
QString waitForOutput(const QString& marker);

} // namespace PdfFileQueue
