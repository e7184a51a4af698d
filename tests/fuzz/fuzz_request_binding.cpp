// A label request as a web page posts it, bound to a small label format.
#include "common/BoundedJson.h"
#include "plugins/label/TJSONDB.h"
#include "plugins/label/TLabelBinding.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxReport.h"
#include "tests/fuzz/FuzzQt.h"

#include <cstddef>
#include <cstdint>

namespace {

const char* Format = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<TfrxReport Version=\"6.7.3\">\n"
                     "  <Datasets><item DataSetName=\"Items\"/></Datasets>\n"
                     "  <Variables><item Name=\" 标签\"/><item Name=\"Shop\" Value=\"'x'\"/>"
                     "</Variables>\n"
                     "  <TfrxReportPage Name=\"Page1\">\n"
                     "    <TfrxMemoView Name=\"Memo1\" Text=\"[Items.&#34;品名&#34;]\"/>\n"
                     "  </TfrxReportPage>\n"
                     "</TfrxReport>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQt::ensureCoreApp();
    using Json = TLabelBinding::Json;
    const auto* text = reinterpret_cast<const char*>(data);
    Json request;
    if (!BoundedJson::parse(text, text + size, &request, nullptr))
        return 0;
    TJSONDB::Dump(request);
    TJSONDB::MemberText(request, "host");
    TfrxReport report;
    TClientDataSet master;
    TLabelBinding binding(report);
    QString marker;
    QString error;
    if (binding.Bind(request, QString::fromUtf8(Format), master, &marker, &error))
        TJSONDB::ClientDataSetToJSON(master);
    return 0;
}
