#pragma once

#include "report/render/BandTree.h"
#include "report/render/ObjectPreparer.h"
#include "report/render/PreparationBudget.h"
#include "report/render/PreparedPage.h"
#include "report/script/ScriptValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class PageSink;
class PictureCache;
class ReportScriptContext;
class ReportScriptRuntime;
class TfrxComponent;
class DataBandRecords;
class ScriptEngine;
class TfrxBand;
class TfrxReport;
class TfrxReportPage;
class TfrxView;

// Lays a report out into pages: paper size, margins and page columns with their column
// headers and footers; report title, page header, data bands (once per record of their
// data source, RowCount times without one, band columns) with their headers, footers,
// groups and detail bands, child bands, page footer and report summary; objects placed on
// the page itself; overlay bands; subreports inline; a new column or page when a band does
// not fit. Each finished page goes to the sink at once and is not kept. A group starts
// whenever its condition's value differs from the previous record's; Line# counts the data
// band's kept records across groups. Pages that only serve as subreports are not printed
// on their own.
class ReportPreparer
{
public:
    ReportPreparer(const TfrxReport& report, ScriptEngine& engine, ReportScriptContext& context);
    ~ReportPreparer();

    // Pages, records per band and time of this pass; the built-in limits unless set.
    void setBudget(const PreparationBudget& budget) { m_budget = budget; }

    // One layout pass into sink. False with a reason at the first failure (a failing
    // expression, a barcode that cannot encode its data, an output that refuses a page).
    bool run(PageSink& sink, QString* error);

    // Objects and bands that were skipped, one line per kind.
    QStringList warnings() const;

    // The report's script, run at its events during the pass (not owned; may be null).
    void setScript(ReportScriptRuntime* script) { m_script = script; }
    // The job's decoded pictures, shared by its passes and counted against its memory (not
    // owned; may be null: each picture is then decoded where it is placed).
    void setPictureCache(PictureCache* pictures);

    // Pictures are kept this fine when the output's resolution is not known in advance.
    static constexpr double DefaultPictureDpi = 600;

    // Subreports inside subreports deeper than this stop the preparation.
    static constexpr int MaxSubreportDepth = 8;

private:
    using Group = BandTree::Group;
    using DataPlan = BandTree::DataPlan;
    // The value of each group's condition, per kept record.
    using GroupKeys = std::vector<std::vector<ScriptValue>>;

    bool layoutReportPage(const TfrxReportPage& page);
    bool openPage();
    bool closePage(bool lastPage);
    bool ensureRoom(double height);
    bool nextColumnOrPage();
    double bandHeight(const TfrxBand& band);
    bool placeBand(const TfrxBand& band, double x, double y, bool subreportsFollow = false);
    bool emitBand(const TfrxBand& band, double x, double height);
    bool outputSubreport(const TfrxView& subreport, double x, double bandTop, double* bottom);
    bool outputOverlay(bool onTop);
    bool outputBand(const TfrxBand* band);
    bool outputFixedBand(const TfrxBand* band);
    bool outputData(const DataPlan& plan);
    bool outputRecordInColumns(const TfrxBand& band, int column, bool rowEnds);
    bool groupKeys(const DataPlan& plan, const DataBandRecords& records, GroupKeys* keys);
    bool startGroup(const DataPlan& plan, const GroupKeys& keys, size_t level, int index,
                    const DataBandRecords& records, std::vector<bool>* reprinted);
    double measureGroup(const DataPlan& plan, const GroupKeys& keys, size_t level, int index,
                        const DataBandRecords& records);
    bool freshColumn() const;
    double bottomLimit() const;
    bool outputColumnHeader();
    bool outputColumnFooter();
    double columnX() const;
    bool fail(const QString& reason);
    void warnOnce(const QString& text);
    // Prepares view onto the current page and counts it against the page's and the job's
    // bounds.
    bool prepareObject(const TfrxView& view, const QPointF& origin);
    bool checkMemory();
    // Script events: the band's and its objects' handlers around its printing.
    void connectScript();
    bool scriptEvent(const TfrxComponent& component, int event);
    bool scriptBeforeBand(const TfrxBand& band);
    bool scriptAfterBand(const TfrxBand& band);
    bool scriptStopped() const;

    const TfrxReport& m_report;
    ScriptEngine& m_engine;
    ReportScriptContext& m_context;
    ObjectPreparer m_objects;
    PreparationBudget m_budget;
    ReportScriptRuntime* m_script = nullptr;
    PageSink* m_sink = nullptr;
    PictureCache* m_pictures = nullptr;
    qint64 m_keptBytes = 0; // pages the sink holds
    qint64 m_pageBytes = 0; // the page being filled
    QString m_error;
    QStringList m_warnings;

    // The report page being laid out.
    const TfrxReportPage* m_page = nullptr;
    QSizeF m_paper;     // mm
    QPointF m_origin;   // px, printable area's corner on the paper
    double m_width = 0; // printable area, px
    double m_height = 0;
    QList<double> m_columnsX; // px from the printable area's left edge
    BandTree m_tree;
    std::vector<const TfrxBand*> m_reprint; // data headers repeated on each new page

    // The page being filled.
    PreparedPage m_current;
    bool m_pageOpen = false;
    bool m_firstPageOfReportPage = true;
    int m_pageNumber = 0;
    int m_column = 0;
    double m_columnHeaderTop = 0; // where each column starts, above its column header
    double m_columnTop = 0;       // where each column's bands start
    double m_y = 0;               // px below the printable area's top
    double m_rowY = 0;            // band columns: top of the current row
    bool m_printedData = false;

    // Subreports being laid out: how deep, how far right of the column their bands start,
    // and how many of them keep their content on the page of the band that holds them.
    int m_subreportDepth = 0;
    double m_xOffset = 0;
    int m_keepOnPage = 0;
};
