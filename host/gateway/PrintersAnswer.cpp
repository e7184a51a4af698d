#include "host/gateway/PrintersAnswer.h"

#include "common/printing/CupsPrinters.h"
#include "common/printing/PrinterReasons.h"

#include <nlohmann/json.hpp>

namespace PrintersAnswer {

namespace {

using Json = nlohmann::ordered_json;

// A PC with a flood of queues still answers in bounded size.
constexpr qsizetype MaxPrinters = 256;

Json strings(const QStringList& list)
{
    Json array = Json::array();
    for (const QString& item : list)
        array.push_back(item.toStdString());
    return array;
}

} // namespace

std::string json(const QString& rememberedPrinter)
{
    Json answer = Json::object();
    QList<PrinterStatus> printers;
    QString error;
    if (!CupsPrinters::all(&printers, &error)) {
        answer["status"] = 5000;
        answer["message"] = error.toStdString();
        return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    answer["status"] = 200;
    answer["rememberedPrinter"] = rememberedPrinter.toStdString();
    Json list = Json::array();
    for (const PrinterStatus& printer : printers.mid(0, MaxPrinters)) {
        Json item = Json::object();
        item["name"] = printer.name.toStdString();
        item["isDefault"] = printer.isDefault;
        item["isRemembered"] = !rememberedPrinter.isEmpty() && printer.name == rememberedPrinter;
        item["state"] = printer.stateName().toStdString();
        item["stateReasons"] = strings(printer.reasons);
        item["stateText"] = (printer.refusal().isEmpty() ? PrinterReasons::join(printer.reasons)
                                                         : printer.refusal())
                                .toStdString();
        item["stateMessage"] = printer.message.toStdString();
        item["acceptingJobs"] = printer.accepting;
        Json resolutions = Json::array();
        for (int dpi : printer.resolutions)
            resolutions.push_back(dpi);
        item["resolutions"] = resolutions;
        item["media"] = strings(printer.media);
        item["defaultMedia"] = printer.defaultMedia.toStdString();
        item["makeAndModel"] = printer.makeAndModel.toStdString();
        item["isLabelPrinter"] = printer.isLabelPrinter();
        list.push_back(std::move(item));
    }
    answer["printers"] = std::move(list);
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace PrintersAnswer
