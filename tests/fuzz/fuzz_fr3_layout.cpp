// A label format read, laid out and painted: the path every fetched format takes.
#include "report/core/Fr3Reader.h"
#include "report/core/TfrxReport.h"
#include "report/render/PagePainter.h"
#include "report/render/PageSink.h"
#include "report/render/PictureCache.h"
#include "report/render/ReportPreparer.h"
#include "report/render/ReportScriptContext.h"
#include "report/render/ReportScriptRuntime.h"
#include "report/script/ScriptEngine.h"
#include "tests/fuzz/FuzzQt.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

namespace {

// Paints each page small and stops the run after a few pages.
class PaintingSink : public PageSink
{
public:
    bool addPage(const PreparedPage& page, QString* error) override
    {
        if (++m_pages > 3) {
            *error = QStringLiteral("enough pages");
            return false;
        }
        QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(0.1, 0.1);
        PagePainter::paintPage(painter, page);
        return true;
    }
    bool finish(QString*) override { return true; }
    void abort() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQt::ensureGuiApp();
    TfrxReport report;
    QString error;
    if (!Fr3Reader::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), report,
                         &error))
        return 0;
    ScriptEngine engine;
    ReportScriptContext context(report);
    engine.setContext(&context);
    // The format's own script runs as it does in the engine, with a smaller step bound so a
    // runaway loop ends quickly under the sanitizers.
    ReportScriptRuntime script(report, engine, context);
    if (!script.load(&error))
        return 0;
    ScriptLimits limits;
    limits.maxSteps = 20000;
    script.setLimits(limits);
    // Smaller job bounds than the dock's, so that growth ends in well under the run's time-out;
    // growth past them that slips by shows under -malloc_limit_mb (tools/ci-sanitize.sh).
    PreparationLimits bounds;
    bounds.maxObjectsPerPage = 2000;
    bounds.maxJobMemoryMB = 64;
    bounds.maxPrepareSeconds = 10;
    const PreparationBudget budget(bounds);
    engine.setBudget(budget.scriptBudget());
    PictureCache pictures;
    ReportPreparer preparer(report, engine, context);
    preparer.setBudget(budget);
    preparer.setScript(&script);
    preparer.setPictureCache(&pictures);
    PaintingSink sink;
    preparer.run(sink, &error);
    return 0;
}
