#include "common/printing/CupsPrinters.h"

#include <cups/cups.h>

#include <memory>

namespace CupsPrinters {

namespace {

using IppPointer = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

// Caps on what one printer's answer may add, so a confused printer cannot flood a list.
constexpr int MaxValues = 200;

const char* const RequestedAttributes[] = {"printer-name",
                                           "printer-state",
                                           "printer-state-reasons",
                                           "printer-state-message",
                                           "printer-is-accepting-jobs",
                                           "printer-make-and-model",
                                           "printer-resolution-default",
                                           "printer-resolution-supported",
                                           "media-supported",
                                           "media-default"};

QString text(ipp_attribute_t* attribute, int index = 0)
{
    const char* value = attribute ? ippGetString(attribute, index, nullptr) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

QStringList texts(ipp_attribute_t* attribute)
{
    QStringList list;
    const int count = attribute ? qMin(ippGetCount(attribute), MaxValues) : 0;
    for (int i = 0; i < count; ++i)
        list << text(attribute, i);
    return list;
}

int dpi(ipp_attribute_t* attribute, int index)
{
    int yres = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int xres = ippGetResolution(attribute, index, &yres, &units);
    const int perInch = units == IPP_RES_PER_CM ? qRound(xres * 2.54) : xres;
    // Anything outside what printers offer is a misreading, not a resolution.
    return perInch >= 72 && perInch <= 4800 ? perInch : 0;
}

void addResolutions(ipp_attribute_t* attribute, QList<int>* list)
{
    if (!attribute || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION)
        return;
    const int count = qMin(ippGetCount(attribute), MaxValues);
    for (int i = 0; i < count; ++i) {
        const int value = dpi(attribute, i);
        if (value > 0 && !list->contains(value))
            list->append(value);
    }
}

// Reads the attributes of the one printer group in answer starting at attribute.
PrinterStatus fromAttributes(ipp_t* answer)
{
    PrinterStatus printer;
    printer.name = text(ippFindAttribute(answer, "printer-name", IPP_TAG_NAME));
    if (ipp_attribute_t* state = ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM)) {
        const int value = ippGetInteger(state, 0);
        if (value >= PrinterStatus::Idle && value <= PrinterStatus::Stopped)
            printer.state = PrinterStatus::State(value);
    }
    for (const QString& reason :
         texts(ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD))) {
        if (reason != QLatin1String("none"))
            printer.reasons << reason;
    }
    printer.message = text(ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT));
    if (ipp_attribute_t* accepting =
            ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        printer.accepting = ippGetBoolean(accepting, 0);
    printer.makeAndModel = text(ippFindAttribute(answer, "printer-make-and-model", IPP_TAG_TEXT));
    addResolutions(ippFindAttribute(answer, "printer-resolution-default", IPP_TAG_RESOLUTION),
                   &printer.resolutions);
    addResolutions(ippFindAttribute(answer, "printer-resolution-supported", IPP_TAG_RESOLUTION),
                   &printer.resolutions);
    printer.media = texts(ippFindAttribute(answer, "media-supported", IPP_TAG_ZERO));
    printer.defaultMedia = text(ippFindAttribute(answer, "media-default", IPP_TAG_ZERO));
    return printer;
}

QString noAnswer()
{
    return QStringLiteral("打印系统（CUPS）没有响应：%1")
        .arg(QString::fromUtf8(cupsLastErrorString()));
}

} // namespace

bool status(const QString& name, PrinterStatus* out, QString* error)
{
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有指定打印机");
        return false;
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.toUtf8().constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(RequestedAttributes)), nullptr, RequestedAttributes);
    const IppPointer answer(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"), &ippDelete);
    const ipp_status_t result = cupsLastError();
    if (result == IPP_STATUS_ERROR_NOT_FOUND) {
        if (error)
            *error = QStringLiteral("打印机“%1”未安装").arg(name);
        return false;
    }
    if (!answer || result > IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (error)
            *error = noAnswer();
        return false;
    }
    *out = fromAttributes(answer.get());
    if (out->name.isEmpty())
        out->name = name;
    out->isDefault = out->name == defaultName();
    return true;
}

bool all(QList<PrinterStatus>* out, QString* error)
{
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(RequestedAttributes)), nullptr, RequestedAttributes);
    const IppPointer answer(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"), &ippDelete);
    const ipp_status_t result = cupsLastError();
    out->clear();
    if (result == IPP_STATUS_ERROR_NOT_FOUND)
        return true; // no printers
    if (!answer || result > IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (error)
            *error = noAnswer();
        return false;
    }
    const QString defaultPrinter = defaultName();
    // The answer holds one attribute group per printer; each is read on its own.
    ipp_t* group = ippNew();
    const auto flush = [&] {
        if (ippGetCount(ippFindAttribute(group, "printer-name", IPP_TAG_NAME)) > 0) {
            PrinterStatus printer = fromAttributes(group);
            printer.isDefault = printer.name == defaultPrinter;
            out->append(printer);
        }
        ippDelete(group);
        group = ippNew();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(answer.get()); a;
         a = ippNextAttribute(answer.get())) {
        if (!ippGetName(a)) {
            flush();
            continue;
        }
        if (ippGetGroupTag(a) == IPP_TAG_PRINTER)
            ippCopyAttribute(group, a, 0);
    }
    flush();
    ippDelete(group);
    return true;
}

QString defaultName()
{
    const auto freeDest = [](cups_dest_t* d) { cupsFreeDests(1, d); };
    const std::unique_ptr<cups_dest_t, decltype(freeDest)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr), freeDest);
    return dest ? QString::fromUtf8(dest->name) : QString();
}

} // namespace CupsPrinters
