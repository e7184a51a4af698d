#include "report/render/ReportPreparer.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/render/DataBandRecords.h"
#include "report/render/PageSink.h"
#include "report/render/PictureCache.h"
#include "report/render/ReportScriptContext.h"
#include "report/render/ReportScriptRuntime.h"
#include "report/script/ScriptEngine.h"

#include <algorithm>

namespace {

// A hair of tolerance so a band that fits exactly is not pushed to the next page.
constexpr double kFitTolerance = 0.01;

// The outermost group whose condition changes between two records; past the end when none.
size_t firstChange(const std::vector<ScriptValue>& before, const std::vector<ScriptValue>& after)
{
    size_t level = 0;
    while (level < before.size() && level < after.size() && before[level] == after[level])
        ++level;
    return level;
}

// The child band printed after band; none when it was printed before in this chain, so
// child bands that name each other in a circle end instead of printing forever.
const TfrxBand* nextChild(const TfrxBand& band, std::vector<const TfrxBand*>* chain)
{
    chain->push_back(&band);
    const TfrxBand* child = band.childBand();
    return std::find(chain->begin(), chain->end(), child) == chain->end() ? child : nullptr;
}

bool isSubreport(const TfrxView& view)
{
    return view.className().compare(QLatin1String("TfrxSubreport"), Qt::CaseInsensitive) == 0;
}

// What a prepared object holds in memory, roughly: the object with its font, brushes and
// barcode, and its texts. Pictures are counted once each, in the job's picture cache.
qint64 heldBytes(const PreparedObject& object)
{
    constexpr qint64 ObjectOverhead = 1024;
    constexpr qint64 BarcodeOverhead = 4096;
    return ObjectOverhead + qint64(sizeof(PreparedObject)) +
           2 * (object.memo.text.size() + object.name.size()) +
           (object.barcode ? BarcodeOverhead : 0);
}

// A picture cache that outgrows this while pages are not kept is emptied: the pages that
// showed its pictures are gone.
constexpr qint64 StreamedPictureCacheBytes = qint64(64) << 20;

} // namespace

ReportPreparer::ReportPreparer(const TfrxReport& report, ScriptEngine& engine,
                               ReportScriptContext& context)
    : m_report(report), m_engine(engine), m_context(context), m_objects(engine, context)
{
}

ReportPreparer::~ReportPreparer() = default;

QStringList ReportPreparer::warnings() const
{
    return m_warnings + m_objects.warnings() + (m_script ? m_script->warnings() : QStringList());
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

void ReportPreparer::setPictureCache(PictureCache* pictures)
{
    m_pictures = pictures;
    m_objects.setPictureCache(pictures);
}

bool ReportPreparer::prepareObject(const TfrxView& view, const QPointF& origin)
{
    QString reason;
    const size_t before = m_current.objects.size();
    if (!m_objects.prepare(view, origin, &m_current.objects, &reason))
        return fail(reason);
    for (size_t i = before; i < m_current.objects.size(); ++i)
        m_pageBytes += heldBytes(m_current.objects[i]);
    if (!m_budget.checkObjects(m_pageNumber, qsizetype(m_current.objects.size()), &reason))
        return fail(reason);
    return checkMemory();
}

bool ReportPreparer::checkMemory()
{
    QString reason;
    const qint64 pictures = m_pictures ? m_pictures->bytes() : 0;
    if (!m_budget.checkMemory(m_keptBytes + m_pageBytes + pictures, &reason))
        return fail(reason);
    return true;
}

bool ReportPreparer::run(PageSink& sink, QString* error)
{
    m_sink = &sink;
    m_error.clear();
    m_pageNumber = 0;
    m_keptBytes = 0;
    m_pageBytes = 0;
    m_objects.setPictureResolution(sink.resolution() > 0 ? sink.resolution() : DefaultPictureDpi);
    // Pages that a subreport names print where the subreport stands, not on their own.
    QStringList subreportPages;
    for (const TfrxView* view : m_report.AllViews()) {
        if (isSubreport(*view))
            subreportPages << view->prop(QStringLiteral("Page")).toLower();
    }
    // Objects on the first page read the first record, whatever an earlier pass left.
    for (TfrxDBDataset* dataSet : m_report.DataSets().dataSources())
        dataSet->First();
    connectScript();
    QString reason;
    bool ok = !m_script || m_script->start(&reason) || fail(reason);
    for (const TfrxReportPage* page : m_report.Pages()) {
        if (!ok || scriptStopped())
            break;
        if (m_script && !scriptEvent(*page, int(ReportScriptRuntime::Event::BeforePrint))) {
            ok = false;
            break;
        }
        if (!page->visible() || subreportPages.contains(page->name().toLower()))
            continue;
        if (!layoutReportPage(*page)) {
            ok = false;
            break;
        }
    }
    if (ok && m_script && !m_script->stop(&reason))
        ok = fail(reason);
    m_sink = nullptr;
    if (!ok && error)
        *error = m_error;
    return ok;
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
    m_tree = BandTree::plan(page, &m_warnings);
    m_reprint.clear();

    m_firstPageOfReportPage = true;
    m_printedData = false;
    if (!openPage())
        return false;
    for (const auto& plan : m_tree.plans) {
        if (!outputData(*plan))
            return false;
    }
    if (!outputBand(m_tree.summary))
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
    return (m_columnsX.isEmpty() ? 0 : m_columnsX.value(m_column)) + m_xOffset;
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
    QString reason;
    if (!m_budget.checkPages(m_pageNumber, &reason))
        return fail(reason);
    m_context.setPage(m_pageNumber);
    m_y = 0;
    m_column = 0;

    // Objects placed on the page itself appear on every page, under the bands, with the
    // record that is current as the page starts.
    for (const TfrxView* view : m_page->objects()) {
        if (!prepareObject(*view, m_origin))
            return false;
    }
    if (!outputOverlay(false))
        return false;
    const bool first = m_firstPageOfReportPage;
    const bool titleFirst = m_page->titleBeforeHeader();
    if (first && titleFirst && !outputFixedBand(m_tree.title))
        return false;
    if (m_tree.pageHeader && (!first || m_tree.pageHeader->printOnFirstPage()) &&
        !outputFixedBand(m_tree.pageHeader)) {
        return false;
    }
    if (first && !titleFirst && !outputFixedBand(m_tree.title))
        return false;
    for (const TfrxBand* header : m_reprint) {
        if (!outputFixedBand(header))
            return false;
    }
    m_columnHeaderTop = m_y;
    return outputColumnHeader();
}

bool ReportPreparer::outputOverlay(bool onTop)
{
    // Behind everything as the page starts, or over everything as it is closed.
    const TfrxBand* overlay = m_tree.overlay;
    if (!overlay || overlay->boolProp(QStringLiteral("PrintOnTop"), false) != onTop)
        return true;
    if (!scriptBeforeBand(*overlay))
        return false;
    return !overlay->visible() || placeBand(*overlay, 0, 0);
}

bool ReportPreparer::outputColumnHeader()
{
    if (m_tree.columnHeader && !scriptBeforeBand(*m_tree.columnHeader))
        return false;
    if (m_tree.columnHeader && m_tree.columnHeader->visible()) {
        const double height = bandHeight(*m_tree.columnHeader);
        if (height < 0 || !placeBand(*m_tree.columnHeader, columnX(), m_y))
            return false;
        m_y += height;
    }
    m_columnTop = m_y;
    m_rowY = m_y;
    return true;
}

bool ReportPreparer::outputColumnFooter()
{
    if (m_tree.columnFooter && !scriptBeforeBand(*m_tree.columnFooter))
        return false;
    if (!m_tree.columnFooter || !m_tree.columnFooter->visible())
        return true;
    const double height = bandHeight(*m_tree.columnFooter);
    if (height < 0)
        return false;
    // At the foot of the column, just above the page footer; under the content on a page
    // that grows with it.
    const bool endless = m_page->endlessHeight();
    const double y = endless ? m_y : bottomLimit();
    if (!placeBand(*m_tree.columnFooter, columnX(), y))
        return false;
    if (endless)
        m_y += height;
    return true;
}

double ReportPreparer::bottomLimit() const
{
    double bottom = m_height;
    if (m_tree.pageFooter && m_tree.pageFooter->visible())
        bottom -= m_tree.pageFooter->height();
    if (m_tree.columnFooter && m_tree.columnFooter->visible())
        bottom -= m_tree.columnFooter->height();
    return bottom;
}

bool ReportPreparer::freshColumn() const
{
    return m_y <= m_columnTop + kFitTolerance;
}

bool ReportPreparer::closePage(bool lastPage)
{
    if (!m_pageOpen)
        return true;
    if (!outputColumnFooter())
        return false;
    const bool endless = m_page->endlessHeight();
    if (m_tree.pageFooter && !scriptBeforeBand(*m_tree.pageFooter))
        return false;
    const bool footerWanted = m_tree.pageFooter && m_tree.pageFooter->visible() &&
                              (!lastPage || m_tree.pageFooter->printOnLastPage()) &&
                              (!m_firstPageOfReportPage || m_tree.pageFooter->printOnFirstPage());
    if (footerWanted) {
        const double height = bandHeight(*m_tree.pageFooter);
        if (height < 0)
            return false;
        const double y = endless ? m_y : m_height - height;
        if (!placeBand(*m_tree.pageFooter, 0, y))
            return false;
        if (endless)
            m_y += height;
    }
    if (!outputOverlay(true))
        return false;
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
    if (m_sink->keepsPages())
        m_keptBytes += m_pageBytes;
    else if (m_pictures && m_pictures->bytes() > StreamedPictureCacheBytes)
        m_pictures->clear();
    m_pageBytes = 0;
    return true;
}

bool ReportPreparer::nextColumnOrPage()
{
    // Column and page bands stand at the column's own place, not a subreport's.
    const double offset = m_xOffset;
    m_xOffset = 0;
    bool ok = false;
    if (m_column + 1 < m_columnsX.size()) {
        if (outputColumnFooter()) {
            ++m_column;
            m_y = m_columnHeaderTop;
            ok = outputColumnHeader();
        }
    } else {
        ok = closePage(false) && openPage();
    }
    m_xOffset = offset;
    return ok;
}

bool ReportPreparer::ensureRoom(double height)
{
    if (m_page->endlessHeight() || m_keepOnPage > 0)
        return true;
    if (m_y + height <= bottomLimit() + kFitTolerance)
        return true;
    // A band taller than an empty column is placed anyway (and cut) instead of looping.
    if (freshColumn())
        return true;
    return nextColumnOrPage();
}

bool ReportPreparer::placeBand(const TfrxBand& band, double x, double y, bool subreportsFollow)
{
    QString reason;
    if (!m_budget.checkTime(&reason))
        return fail(reason);
    const QPointF origin = m_origin + QPointF(x, y);
    for (const TfrxView* view : band.objects()) {
        if (isSubreport(*view)) {
            if (!subreportsFollow) {
                warnOnce(
                    QStringLiteral("%3中的%1“%2”不参与排版：子报表只能放在随页面流动的数据区中")
                        .arg(view->className(), view->name(), band.name()));
            }
            continue;
        }
        if (!prepareObject(*view, origin))
            return false;
    }
    return scriptAfterBand(band);
}

bool ReportPreparer::emitBand(const TfrxBand& band, double x, double height)
{
    const double top = m_y;
    if (!placeBand(band, x, top, true))
        return false;
    double bottom = top + height;
    for (const TfrxView* view : band.objects()) {
        if (isSubreport(*view) && view->visible() && !outputSubreport(*view, x, top, &bottom))
            return false;
    }
    m_y = bottom;
    return true;
}

bool ReportPreparer::outputSubreport(const TfrxView& subreport, double x, double bandTop,
                                     double* bottom)
{
    const QString pageName = subreport.prop(QStringLiteral("Page"));
    const TfrxReportPage* page = nullptr;
    for (const TfrxReportPage* candidate : m_report.Pages()) {
        if (candidate->name().compare(pageName, Qt::CaseInsensitive) == 0)
            page = candidate;
    }
    if (!page || page == m_page) {
        warnOnce(QStringLiteral("%1“%2”没有指向其他页面（“%3”），不打印任何内容")
                     .arg(subreport.className(), subreport.name(), pageName));
        return true;
    }
    if (m_subreportDepth >= MaxSubreportDepth) {
        return fail(
            QStringLiteral("%1：子报表嵌套超过%2层").arg(subreport.name()).arg(MaxSubreportDepth));
    }
    // Its own bands; the page, its header, footer and overlay stay the holding page's.
    const BandTree tree = BandTree::plan(*page, &m_warnings);
    const bool onParent = subreport.boolProp(QStringLiteral("PrintOnParent"), false);
    const int pageBefore = m_pageNumber;
    const int columnBefore = m_column;
    const double offset = m_xOffset;
    m_xOffset += x - columnX() + subreport.left();
    m_y = bandTop + subreport.top();
    ++m_subreportDepth;
    if (onParent)
        ++m_keepOnPage;
    bool ok = outputBand(tree.title);
    for (size_t i = 0; ok && i < tree.plans.size(); ++i)
        ok = outputData(*tree.plans[i]);
    ok = ok && outputBand(tree.summary);
    if (onParent)
        --m_keepOnPage;
    --m_subreportDepth;
    m_xOffset = offset;
    if (!ok)
        return false;
    // After a break the holding band's own bottom was on the page before.
    const bool moved = m_pageNumber != pageBefore || m_column != columnBefore;
    *bottom = moved ? m_y : qMax(*bottom, m_y);
    return true;
}

bool ReportPreparer::outputFixedBand(const TfrxBand* band)
{
    // Title and page header: at the top, full width, never moved to another page; a
    // subreport in them stays on this page too.
    ++m_keepOnPage;
    bool ok = true;
    std::vector<const TfrxBand*> chain;
    for (; ok && band; band = nextChild(*band, &chain)) {
        if (!scriptBeforeBand(*band)) {
            ok = false;
            break;
        }
        if (!band->visible())
            continue;
        const double height = bandHeight(*band);
        ok = height >= 0 && emitBand(*band, 0, height);
    }
    --m_keepOnPage;
    return ok;
}

bool ReportPreparer::outputBand(const TfrxBand* band)
{
    std::vector<const TfrxBand*> chain;
    for (; band; band = nextChild(*band, &chain)) {
        if (!scriptBeforeBand(*band))
            return false;
        if (!band->visible()) {
            if (!band->printChildIfInvisible())
                return true;
            continue;
        }
        const double height = bandHeight(*band);
        if (height < 0 || !ensureRoom(height))
            return false;
        if (!emitBand(*band, columnX(), height))
            return false;
    }
    return true;
}

bool ReportPreparer::outputRecordInColumns(const TfrxBand& band, int column, bool rowEnds)
{
    const int columns = band.columns();
    if (!scriptBeforeBand(band))
        return false;
    const double width = band.columnWidth() > 0 ? band.columnWidth() : band.width() / columns;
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
    if (column == columns - 1 || rowEnds) {
        // Child bands follow a full row.
        if (!outputBand(band.childBand()))
            return false;
    }
    return true;
}

bool ReportPreparer::groupKeys(const DataPlan& plan, const DataBandRecords& records,
                               GroupKeys* keys)
{
    // One pass ahead over the records, so a group's footer is printed while its last record
    // is still the current one.
    keys->clear();
    for (int i = 0; i < records.count(); ++i) {
        records.moveTo(i, m_context);
        std::vector<ScriptValue> values;
        for (const Group& group : plan.groups) {
            ScriptValue value;
            const QString condition = group.header->condition();
            QString reason;
            // Without a condition the group spans all records.
            if (!condition.trimmed().isEmpty() && !m_engine.evaluate(condition, &value, &reason))
                return fail(QStringLiteral("%1：%2").arg(group.header->name(), reason));
            values.push_back(value);
        }
        keys->push_back(std::move(values));
    }
    if (records.count() > 0)
        records.moveTo(0, m_context);
    return true;
}

double ReportPreparer::measureGroup(const DataPlan& plan, const GroupKeys& keys, size_t level,
                                    int index, const DataBandRecords& records)
{
    // Headers, records (with their child bands) and footers of the group starting at index;
    // detail bands are not counted.
    const size_t count = plan.groups.size();
    const int columns = qMax(1, plan.band->columns());
    double height = 0;
    int inRow = 0;
    size_t openFrom = level;
    for (int i = index; i < int(keys.size()); ++i) {
        records.moveTo(i, m_context);
        for (size_t k = openFrom; k < count; ++k)
            height += plan.groups[k].header->visible() ? bandHeight(*plan.groups[k].header) : 0;
        if (inRow++ % columns == 0) {
            std::vector<const TfrxBand*> chain;
            for (const TfrxBand* band = plan.band; band && band->visible();
                 band = nextChild(*band, &chain))
                height += bandHeight(*band);
        }
        const size_t closeFrom = i + 1 < int(keys.size()) ? firstChange(keys[i], keys[i + 1]) : 0;
        for (size_t k = count; k > qMax(closeFrom, level + 1); --k) {
            const TfrxBand* footer = plan.groups[k - 1].footer;
            height += footer && footer->visible() ? bandHeight(*footer) : 0;
        }
        if (closeFrom <= level) {
            const TfrxBand* footer = plan.groups[level].footer;
            height += footer && footer->visible() ? bandHeight(*footer) : 0;
            break;
        }
        if (closeFrom < count)
            inRow = 0;
        openFrom = closeFrom;
    }
    records.moveTo(index, m_context);
    return height;
}

bool ReportPreparer::startGroup(const DataPlan& plan, const GroupKeys& keys, size_t level,
                                int index, const DataBandRecords& records,
                                std::vector<bool>* reprinted)
{
    const TfrxBand* header = plan.groups[level].header;
    const bool fresh = m_column == 0 && freshColumn();
    if (index > 0 && header->startNewPage() && !fresh && !(closePage(false) && openPage()))
        return false;
    if (header->boolProp(QStringLiteral("KeepTogether"), false) && !freshColumn() &&
        !m_page->endlessHeight()) {
        const double height = measureGroup(plan, keys, level, index, records);
        if (!m_error.isEmpty())
            return false;
        if (m_y + height > bottomLimit() + kFitTolerance && !nextColumnOrPage())
            return false;
    }
    if (!outputBand(header))
        return false;
    const bool reprint = header->boolProp(QStringLiteral("ReprintOnNewPage"), false);
    if (reprint)
        m_reprint.push_back(header);
    (*reprinted)[level] = reprint;
    return true;
}

bool ReportPreparer::outputData(const DataPlan& plan)
{
    const TfrxBand& band = *plan.band;
    if (!band.visible())
        return true;
    // Detail bands run again for each record of their master; a filter picks their rows.
    DataBandRecords records;
    QString reason;
    const auto admit = [this, &band](int total, QString* error) {
        return m_budget.checkRecords(band.name(), total, error);
    };
    if (!records.select(band, m_report, m_engine, m_context, admit, &reason))
        return fail(reason);
    if (!records.missingSource().isEmpty()) {
        warnOnce(QStringLiteral("%2的数据源“%1”未注册").arg(records.missingSource(), band.name()));
    }
    const int count = records.count();
    if (count == 0)
        return true;
    GroupKeys keys;
    if (!plan.groups.empty() && !groupKeys(plan, records, &keys))
        return false;
    if (!outputBand(plan.header))
        return false;
    const bool reprint =
        plan.header && plan.header->boolProp(QStringLiteral("ReprintOnNewPage"), false);
    if (reprint)
        m_reprint.push_back(plan.header);

    const size_t groups = plan.groups.size();
    std::vector<bool> reprinted(groups, false);
    size_t openGroups = 0; // groups whose header is printed and footer is not
    auto closeGroups = [&](size_t from) {
        for (; openGroups > from; --openGroups) {
            const size_t level = openGroups - 1;
            if (!outputBand(plan.groups[level].footer))
                return false;
            if (reprinted[level])
                m_reprint.pop_back();
        }
        return true;
    };
    int rowIndex = 0; // place in the row of band columns
    for (int i = 0; i < count; ++i) {
        if (scriptStopped())
            break;
        records.moveTo(i, m_context);
        // A record's new page comes before the group headers it starts, so they stay with it.
        const bool fresh = m_column == 0 && freshColumn();
        if (i > 0 && band.startNewPage() && !fresh && !(closePage(false) && openPage()))
            return false;
        for (; openGroups < groups; ++openGroups) {
            if (!startGroup(plan, keys, openGroups, i, records, &reprinted))
                return false;
        }
        // Groups whose condition changes with the next record end after this one.
        const size_t closeFrom =
            groups > 0 && i + 1 < int(keys.size()) ? firstChange(keys[i], keys[i + 1]) : 0;
        const bool last = i + 1 == count;
        const bool ok = band.columns() > 1 ? outputRecordInColumns(band, rowIndex % band.columns(),
                                                                   last || closeFrom < groups)
                                           : outputBand(&band);
        if (!ok)
            return false;
        // Band columns start a new row with each group.
        rowIndex = closeFrom < groups && !last ? 0 : rowIndex + 1;
        m_printedData = true;
        for (const auto& detail : plan.details) {
            if (!outputData(*detail))
                return false;
        }
        // Details moved the context's line: footers read this band's record again.
        records.moveTo(i, m_context);
        if (groups > 0 && !closeGroups(closeFrom))
            return false;
    }
    if (!closeGroups(0))
        return false;
    if (reprint)
        m_reprint.pop_back();
    return outputBand(plan.footer);
}

void ReportPreparer::connectScript()
{
    if (!m_script || !m_script->active())
        return;
    ReportScriptRuntime::Layout layout;
    layout.pageWidth = [this] { return m_width; };
    layout.pageHeight = [this] { return m_height; };
    layout.curX = [this] { return columnX(); };
    layout.curY = [this] { return m_y; };
    layout.setCurX = [](double) {}; // columns place bands; nothing to move
    layout.setCurY = [this](double y) { m_y = qBound(0.0, y, m_height); };
    layout.freeSpace = [this] { return qMax(0.0, bottomLimit() - m_y); };
    layout.newPage = [this](QString* error) {
        const bool ok = m_pageOpen && closePage(false) && openPage();
        if (!ok && error)
            *error = m_error.isEmpty() ? QStringLiteral("没有打开的页面") : m_error;
        return ok;
    };
    layout.newColumn = [this](QString* error) {
        const bool ok = m_pageOpen && nextColumnOrPage();
        if (!ok && error)
            *error = m_error.isEmpty() ? QStringLiteral("没有打开的页面") : m_error;
        return ok;
    };
    layout.showBand = [this](TfrxBand* band, QString* error) {
        const bool ok = m_pageOpen && outputBand(band);
        if (!ok && error)
            *error = m_error.isEmpty() ? QStringLiteral("没有打开的页面") : m_error;
        return ok;
    };
    m_script->setLayout(std::move(layout));
}

bool ReportPreparer::scriptEvent(const TfrxComponent& component, int event)
{
    QString reason;
    if (!m_script->fire(component, ReportScriptRuntime::Event(event), &reason))
        return fail(reason);
    return true;
}

bool ReportPreparer::scriptBeforeBand(const TfrxBand& band)
{
    if (!m_script || !m_script->active())
        return true;
    using Event = ReportScriptRuntime::Event;
    if (!scriptEvent(band, int(Event::BeforePrint)) || !scriptEvent(band, int(Event::AfterData)))
        return false;
    for (const TfrxView* view : band.objects()) {
        if (!scriptEvent(*view, int(Event::BeforePrint)) ||
            !scriptEvent(*view, int(Event::AfterData)))
            return false;
    }
    return true;
}

bool ReportPreparer::scriptAfterBand(const TfrxBand& band)
{
    if (!m_script || !m_script->active())
        return true;
    for (const TfrxView* view : band.objects()) {
        if (!scriptEvent(*view, int(ReportScriptRuntime::Event::AfterPrint)))
            return false;
    }
    return scriptEvent(band, int(ReportScriptRuntime::Event::AfterPrint));
}

bool ReportPreparer::scriptStopped() const
{
    return m_script && m_script->stopRequested();
}
