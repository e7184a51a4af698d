#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// What a thermal label printer would receive from CUPS's label drivers, decoded back into
// dots: black dots are black pixels.
namespace LabelPrinterOutput {

struct Label
{
    QImage dots;       // the graphic as the driver sent it
    int pageWidth = 0; // ZPL ^PW or EPL q: the label's width across the head, in dots
    QString error;     // why it could not be read
};

// ZPL: the ~DG graphic (hex, run-length letters G–Y and g–z, "," zeros to the row's end,
// "!" ones to the row's end, ":" the previous row again) and ^PW.
Label decodeZpl(const QByteArray& data);
// EPL2: q<width> and the GW rows (binary, a 0 bit is a black dot); rows of white are left
// out, so the graphic ends at the last row with a black dot.
Label decodeEpl(const QByteArray& data);

} // namespace LabelPrinterOutput
