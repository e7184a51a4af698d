#include "report/print/PrinterResolution.h"

#include <cups/cups.h>

#include <memory>

namespace PrinterResolution {

int defaultDpi(const QString& printerName)
{
    if (printerName.isEmpty())
        return 0;
    const QByteArray name = printerName.toUtf8();
    const auto freeDest = [](cups_dest_t* d) { cupsFreeDests(1, d); };
    const std::unique_ptr<cups_dest_t, decltype(freeDest)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr), freeDest);
    if (!dest)
        return 0;
    const std::unique_ptr<cups_dinfo_t, decltype(&cupsFreeDestInfo)> info(
        cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()), &cupsFreeDestInfo);
    if (!info)
        return 0;
    ipp_attribute_t* attribute =
        cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution");
    if (!attribute || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION)
        return 0;
    int yres = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int xres = ippGetResolution(attribute, 0, &yres, &units);
    const int dpi = units == IPP_RES_PER_CM ? qRound(xres * 2.54) : xres;
    // Anything outside what printers offer is a misreading, not a resolution.
    return dpi >= 72 && dpi <= 4800 ? dpi : 0;
}

} // namespace PrinterResolution
