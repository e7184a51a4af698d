#include "report/render/ReportPreparer.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/render/PageSink.h"
#include "report/render/ReportScriptContext.h"

#include <algorithm>

namespace {

int dataLevel(Frx::BandKind kind)
{
    switch (kind) {
    case Frx::BandKind::MasterData:
        return 1;
    case Frx::BandKind::DetailData:
        return 2;
    case Frx::BandKind::SubdetailData:
        return 3;
    case Frx::BandKind::DataBand4:
        return 4;
    case Frx::BandKind::DataBand5:
        return 5;
    case Frx::BandKind::DataBand6:
        return 6;
    default:
        return 0;
    }
}

// A hair of tolerance so a band that fits exactly is not pushed to the next page.
constexpr double kFitTolerance = 0.01;

} // namespace

ReportPreparer::ReportPreparer(const TfrxReport& report, ScriptEngine& engine,
                               ReportScriptContext& context)
    : m_report(report), m_engine(engine), m_context(context), m_objects(engine, context)
{
}

ReportPreparer::~ReportPreparer() = default;

QStringList ReportPreparer::warnings() const
{
    return m_warnings + m_objects.warnings();
}

void ReportPreparer::warnOnce(const QString& text)
{
    if (!m_warnings.contains(text))
        m_warnings << text;
}

bool ReportPreparer::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}

bool ReportPreparer::run(PageSink& sink, QString* error)
{
    m_sink = &sink;
    m_error.clear();
    m_pageNumber = 0;
    bool ok = true;
    for (const TfrxReportPage* page : m_report.pages()) {
        if (!page->visible())
            continue;
        if (!layoutReportPage(*page)) {
            ok = false;
            break;
        }
    }
    m_sink = nullptr;
    if (!ok && error)
        *error = m_error;
    return ok;
}

void ReportPreparer::planBands(const TfrxReportPage& page)
{
    m_title = m_pageHeader = m_pageFooter = m_summary = nullptr;
    m_plans.clear();

    QList<TfrxBand*> bands = page.bands();
    std::stable_sort(bands.begin(), bands.end(),
                     [](const TfrxBand* a, const TfrxBand* b) { return a->top() < b->top(); });

    std::vector<DataPlan*> open;
    TfrxBand* pendingHeader = nullptr;
    for (TfrxBand* band : bands) {
        const Frx::BandKind kind = band->bandKind();
        const int level = dataLevel(kind);
        if (level > 0) {
            while (!open.empty() && open.back()->level >= level)
                open.pop_back();
            auto plan = std::make_unique<DataPlan>();
            plan->band = band;
            plan->level = level;
            plan->header = pendingHeader;
            pendingHeader = nullptr;
            DataPlan* raw = plan.get();
            if (open.empty())
                m_plans.push_back(std::move(plan));
            else
                open.back()->details.push_back(std::move(plan));
            open.push_back(raw);
            continue;
        }
        switch (kind) {
        case Frx::BandKind::ReportTitle:
            m_title = m_title ? m_title : band;
            break;
        case Frx::BandKind::PageHeader:
            m_pageHeader = m_pageHeader ? m_pageHeader : band;
            break;
        case Frx::BandKind::PageFooter:
            m_pageFooter = m_pageFooter ? m_pageFooter : band;
            break;
        case Frx::BandKind::ReportSummary:
            m_summary = m_summary ? m_summary : band;
            break;
        case Frx::BandKind::Header:
            pendingHeader = band;
            break;
        case Frx::BandKind::Footer:
            if (!open.empty()) {
                open.back()->footer = band;
                open.pop_back();
            }
            break;
        case Frx::BandKind::Child:
            break; // printed after the band that names it
        default:
            warnOnce(QStringLiteral("%1 \"%2\" is kept in the format but not laid out")
                         .arg(band->className(), band->name()));
            break;
        }
    }
}

bool ReportPreparer::layoutReportPage(const TfrxReportPage& page)
{
    m_page = &page;
    m_paper = QSizeF(page.paperWidth(), page.paperHeight());
    m_origin = QPointF(Frx::mmToPx(page.leftMargin()), Frx::mmToPx(page.topMargin()));
    const QSizeF printable = page.printableSizePx();
    m_width = printable.width();
    m_height = printable.height();

    m_columnsX.clear();
    if (page.columns() > 1) {
        const QList<double> positions = page.columnPositions();
        const double width =
            page.columnWidth() > 0 ? page.columnWidth() : Frx::pxToMm(m_width) / page.columns();
        for (int i = 0; i < page.columns(); ++i)
            m_columnsX << Frx::mmToPx(i < positions.size() ? positions[i] : i * width);
    }
    planBands(page);
    m_reprint.clear();

    m_firstPageOfReportPage = true;
    m_printedData = false;
    if (!openPage())
        return false;
    for (const auto& plan : m_plans) {
        if (!outputData(*plan))
            return false;
    }
    if (!outputBand(m_summary))
        return false;
    if (!m_printedData && !page.printIfEmpty() && m_firstPageOfReportPage) {
        // Nothing but fixed bands on the only page: the page asks not to print then.
        m_pageOpen = false;
        --m_pageNumber;
        return true;
    }
    return closePage(true);
}

double ReportPreparer::columnX() const
{
    return m_columnsX.isEmpty() ? 0 : m_columnsX.value(m_column);
}

double ReportPreparer::bandHeight(const TfrxBand& band)
{
    if (!band.stretched())
        return band.height();
    QString reason;
    const double height = m_objects.stretchedHeight(band.objects(), band.height(), &reason);
    if (height < 0) {
        fail(reason);
        return -1;
    }
    return height;
}

bool ReportPreparer::openPage()
{
    m_current = PreparedPage();
    m_current.paperSize = m_paper;
    m_pageOpen = true;
    ++m_pageNumber;
    m_context.setPage(m_pageNumber);
    m_y = 0;
    m_column = 0;

    // Objects placed on the page itself appear on every page, under the bands.
    for (const TfrxView* view : m_page->objects()) {
        QString reason;
        if (!m_objects.prepare(*view, m_origin, &m_current.objects, &reason))
            return fail(reason);
    }
    const bool first = m_firstPageOfReportPage;
    const bool titleFirst = m_page->titleBeforeHeader();
    if (first && titleFirst && !outputFixedBand(m_title))
        return false;
    if (m_pageHeader && (!first || m_pageHeader->printOnFirstPage()) &&
        !outputFixedBand(m_pageHeader)) {
        return false;
    }
    if (first && !titleFirst && !outputFixedBand(m_title))
        return false;
    for (const TfrxBand* header : m_reprint) {
        if (!outputFixedBand(header))
            return false;
    }
    m_columnTop = m_y;
    m_rowY = m_y;
    return true;
}

bool ReportPreparer::closePage(bool lastPage)
{
    if (!m_pageOpen)
        return true;
    const bool endless = m_page->endlessHeight();
    const bool footerWanted = m_pageFooter && m_pageFooter->visible() &&
                              (!lastPage || m_pageFooter->printOnLastPage()) &&
                              (!m_firstPageOfReportPage || m_pageFooter->printOnFirstPage());
    if (footerWanted) {
        const double height = bandHeight(*m_pageFooter);
        if (height < 0)
            return false;
        const double y = endless ? m_y : m_height - height;
        if (!placeBand(*m_pageFooter, 0, y))
            return false;
        if (endless)
            m_y += height;
    }
    if (endless) {
        // The page grows with its content instead of breaking.
        m_current.paperSize.setHeight(m_page->topMargin() + Frx::pxToMm(m_y) +
                                      m_page->bottomMargin());
    }
    m_pageOpen = false;
    m_firstPageOfReportPage = false;
    QString reason;
    if (!m_sink->addPage(m_current, &reason))
        return fail(reason);
    m_current = PreparedPage();
    return true;
}

bool ReportPreparer::nextColumnOrPage()
{
    if (m_column + 1 < m_columnsX.size()) {
        ++m_column;
        m_y = m_columnTop;
        return true;
    }
    return closePage(false) && openPage();
}

bool ReportPreparer::ensureRoom(double height)
{
    if (m_page->endlessHeight())
        return true;
    double bottom = m_height;
    if (m_pageFooter && m_pageFooter->visible())
        bottom -= m_pageFooter->height();
    if (m_y + height <= bottom + kFitTolerance)
        return true;
    // A band taller than an empty column is placed anyway (and cut) instead of looping.
    if (m_y <= m_columnTop + kFitTolerance)
        return true;
    return nextColumnOrPage();
}

bool ReportPreparer::placeBand(const TfrxBand& band, double x, double y)
{
    const QPointF origin = m_origin + QPointF(x, y);
    for (const TfrxView* view : band.objects()) {
        QString reason;
        if (!m_objects.prepare(*view, origin, &m_current.objects, &reason))
            return fail(reason);
    }
    return true;
}

bool ReportPreparer::outputFixedBand(const TfrxBand* band)
{
    // Title and page header: at the top, full width, never moved to another page.
    for (; band; band = band->childBand()) {
        if (!band->visible())
            continue;
        const double height = bandHeight(*band);
        if (height < 0 || !placeBand(*band, 0, m_y))
            return false;
        m_y += height;
    }
    return true;
}

bool ReportPreparer::outputBand(const TfrxBand* band)
{
    for (; band; band = band->childBand()) {
        if (!band->visible()) {
            if (!band->printChildIfInvisible())
                return true;
            continue;
        }
        const double height = bandHeight(*band);
        if (height < 0 || !ensureRoom(height))
            return false;
        if (!placeBand(*band, columnX(), m_y))
            return false;
        m_y += height;
    }
    return true;
}

int ReportPreparer::recordCount(const TfrxBand& band, TfrxDBDataset** dataSet)
{
    *dataSet = nullptr;
    const QString name = band.dataSetName();
    if (!name.isEmpty()) {
        *dataSet = m_report.DataSets().Find(name);
        if (*dataSet) {
            (*dataSet)->First();
            return (*dataSet)->RecordCount();
        }
        warnOnce(
            QStringLiteral("data source \"%1\" of %2 is not registered").arg(name, band.name()));
    }
    return qMax(0, band.rowCount());
}

bool ReportPreparer::outputRecordInColumns(const TfrxBand& band, int index, int count)
{
    const int columns = band.columns();
    const double width = band.columnWidth() > 0 ? band.columnWidth() : band.width() / columns;
    const int column = index % columns;
    const double height = bandHeight(band);
    if (height < 0)
        return false;
    if (column == 0) {
        if (!ensureRoom(height))
            return false;
        m_rowY = m_y;
        m_y += height;
    }
    if (!placeBand(band, columnX() + column * (width + band.columnGap()), m_rowY))
        return false;
    if (column == columns - 1 || index == count - 1) {
        // Child bands follow a full row.
        if (!outputBand(band.childBand()))
            return false;
    }
    return true;
}

bool ReportPreparer::outputData(const DataPlan& plan)
{
    const TfrxBand& band = *plan.band;
    TfrxDBDataset* dataSet = nullptr;
    const int count = recordCount(band, &dataSet);
    if (count == 0 || !band.visible())
        return true;
    if (!outputBand(plan.header))
        return false;
    const bool reprint =
        plan.header && plan.header->boolProp(QStringLiteral("ReprintOnNewPage"), false);
    if (reprint)
        m_reprint.push_back(plan.header);
    for (int i = 0; i < count; ++i) {
        if (dataSet && dataSet->Eof())
            break;
        m_context.setLine(i + 1);
        if (i > 0 && band.startNewPage() && !(closePage(false) && openPage()))
            return false;
        const bool ok =
            band.columns() > 1 ? outputRecordInColumns(band, i, count) : outputBand(&band);
        if (!ok)
            return false;
        m_printedData = true;
        for (const auto& detail : plan.details) {
            if (!outputData(*detail))
                return false;
        }
        if (dataSet)
            dataSet->Next();
    }
    if (reprint)
        m_reprint.pop_back();
    return outputBand(plan.footer);
}
