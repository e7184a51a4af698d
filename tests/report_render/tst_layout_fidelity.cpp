// Layout checked on the prepared pages themselves: which memo texts each page holds and
// where they stand (pixels at 96 dpi; the fixtures have no margins).

#include "ReportFixture.h"

#include "report/core/TClientDataSet.h"
#include "report/core/TfrxDBDataset.h"

#include <QtTest>

#include <memory>

namespace {

struct Placed
{
    QString text;
    QRectF rect;
    int index = 0; // drawing order on its page
};
using Page = QList<Placed>;

QList<Page> memoPages(const ReportEngine& engine)
{
    QList<Page> pages;
    for (const PreparedPage& prepared : engine.preparedPages()) {
        Page page;
        for (size_t i = 0; i < prepared.objects.size(); ++i) {
            const PreparedObject& object = prepared.objects[i];
            if (object.kind == PreparedObject::Kind::Memo)
                page << Placed{object.memo.text, object.rect, int(i)};
        }
        pages << page;
    }
    return pages;
}

QStringList texts(const Page& page)
{
    QStringList out;
    for (const Placed& placed : page)
        out << placed.text;
    return out;
}

const Placed* find(const Page& page, const QString& text)
{
    for (const Placed& placed : page) {
        if (placed.text == text)
            return &placed;
    }
    return nullptr;
}

// A data source over a text table, registered with the report under name.
struct Source
{
    TClientDataSet table;
    TfrxDBDataset dataSet;
};

std::unique_ptr<Source> addSource(TfrxReport& report, const QString& name,
                                  const QStringList& fields, const QList<QStringList>& rows)
{
    auto source = std::make_unique<Source>();
    for (const QString& field : fields)
        source->table.AddFieldDef(field, TFieldType::ftWideString, 100, false);
    source->table.CreateDataSet();
    for (const QStringList& row : rows) {
        source->table.Append();
        for (int i = 0; i < row.size(); ++i)
            source->table.Fields(i)->SetAsString(row[i]);
        source->table.Post();
    }
    source->dataSet.SetDataSet(&source->table);
    source->dataSet.SetUserName(name);
    report.DataSets().Add(&source->dataSet);
    return source;
}

QString attr(const QString& value)
{
    return value.toHtmlEscaped();
}

QString band(const QString& cls, const QString& name, double top, double height,
             const QString& extra, const QString& content)
{
    return QStringLiteral("<%1 Name=\"%2\" Left=\"0\" Top=\"%3\" Width=\"370\" Height=\"%4\" "
                          "%5>%6</%1>")
        .arg(cls, name)
        .arg(top)
        .arg(height)
        .arg(extra, content);
}

QString memo(const QString& name, double left, double top, const QString& text,
             const QString& extra = QString())
{
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"150\" "
                          "Height=\"15\" Font.Height=\"-11\" Font.Name=\"Arial\" Text=\"%4\" "
                          "%5/>")
        .arg(name)
        .arg(left)
        .arg(top)
        .arg(attr(text), extra);
}

} // namespace

class TestLayoutFidelity : public QObject
{
    Q_OBJECT

private slots:
    void dataBandFilter_data();
    void dataBandFilter();
    void failingFilterNamesTheBand();
    void detailRowsFollowTheirMaster();
    void subreportPrintsInline_data();
    void subreportPrintsInline();
    void subreportNestingIsBounded();
    void overlayOnEveryPage_data();
    void overlayOnEveryPage();
    void pageObjectsReadTheRecordOfTheirPage();
    void displayFormats_data();
    void displayFormats();
};

void TestLayoutFidelity::dataBandFilter_data()
{
    QTest::addColumn<QString>("filterAttribute");
    QTest::addColumn<QStringList>("expected");
    const QStringList kept = {"HEAD", "b-1", "c-2", "e-3", "FOOT-3"};
    QTest::newRow("Filter") << QStringLiteral("Filter=\"%1\"").arg(attr("<Items.\"qty\"> > 2"))
                            << kept;
    QTest::newRow("FilterExpression")
        << QStringLiteral("FilterExpression=\"%1\"").arg(attr("<Items.\"qty\"> > 2")) << kept;
    QTest::newRow("no filter") << QString()
                               << QStringList{"HEAD", "a-1", "b-2", "c-3", "d-4", "e-5", "FOOT-5"};
    // Nothing kept: no header or footer either.
    QTest::newRow("nothing kept")
        << QStringLiteral("Filter=\"%1\"").arg(attr("<Items.\"qty\"> > 100")) << QStringList{};
}

void TestLayoutFidelity::dataBandFilter()
{
    QFETCH(QString, filterAttribute);
    QFETCH(QStringList, expected);
    ReportFixture fixture;
    const QString bands =
        band("TfrxHeader", "Head", 0, 20, {}, memo("H", 0, 0, "HEAD")) +
        band("TfrxMasterData", "Lines", 30, 20, "DataSetName=\"Items\" " + filterAttribute,
             memo("D", 0, 0, "[Items.\"name\"]-[Line#]")) +
        band("TfrxFooter", "Foot", 60, 20, {}, memo("F", 0, 0, "FOOT-[Line#]"));
    QVERIFY2(fixture.load(onePageFormat(100, 100, bands)), qPrintable(fixture.error()));
    const auto items = addSource(fixture.report(), "Items", {"name", "qty"},
                                 {{"a", "1"}, {"b", "5"}, {"c", "3"}, {"d", "0"}, {"e", "7"}});
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const QList<Page> pages = memoPages(fixture.engine());
    QCOMPARE(pages.size(), 1);
    QCOMPARE(texts(pages[0]), expected);
    // Kept rows follow each other without gaps.
    for (qsizetype i = 1; i < pages[0].size(); ++i)
        QCOMPARE(pages[0][i].rect.top(), pages[0][i - 1].rect.top() + 20);
}

void TestLayoutFidelity::failingFilterNamesTheBand()
{
    ReportFixture fixture;
    const QString bands = band(
        "TfrxMasterData", "Lines", 0, 20,
        QStringLiteral("DataSetName=\"Items\" Filter=\"%1\"").arg(attr("<Items.\"missing\"> = 1")),
        memo("D", 0, 0, "[Items.\"name\"]"));
    QVERIFY2(fixture.load(onePageFormat(100, 100, bands)), qPrintable(fixture.error()));
    const auto items = addSource(fixture.report(), "Items", {"name"}, {{"a"}});
    QVERIFY(!fixture.prepare());
    QVERIFY2(fixture.error().contains("Lines") && fixture.error().contains("筛选条件"),
             qPrintable(fixture.error()));
}

void TestLayoutFidelity::detailRowsFollowTheirMaster()
{
    // Three orders with 4, 1 and 0 lines; the detail band's filter ties lines to orders. The
    // orders band prints an order without lines too.
    ReportFixture fixture;
    const QString bands =
        band("TfrxMasterData", "Orders", 0, 20, "DataSetName=\"Order\" PrintIfDetailEmpty=\"True\"",
             memo("O", 0, 0, "ORDER-[Order.\"no\"]")) +
        band("TfrxHeader", "LinesHead", 30, 20, {}, memo("LH", 20, 0, "LINES")) +
        band("TfrxDetailData", "Lines", 60, 20,
             QStringLiteral("DataSetName=\"OrderLines\" Filter=\"%1\"")
                 .arg(attr("<Order.\"id\">=<OrderLines.\"order_id\">")),
             memo("L", 20, 0, "ITEM-[OrderLines.\"item\"]")) +
        band("TfrxFooter", "LinesFoot", 90, 20, {}, memo("LF", 20, 0, "COUNT-[Line#]")) +
        band("TfrxFooter", "OrdersFoot", 120, 20, {}, memo("OF", 0, 0, "ORDERS-[Line#]"));
    QVERIFY2(fixture.load(onePageFormat(100, 200, bands)), qPrintable(fixture.error()));
    const auto orders =
        addSource(fixture.report(), "Order", {"id", "no"}, {{"1", "A"}, {"2", "B"}, {"3", "C"}});
    const auto lines = addSource(fixture.report(), "OrderLines", {"order_id", "item"},
                                 {{"1", "p"}, {"2", "t"}, {"1", "q"}, {"1", "r"}, {"1", "s"}});
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const QList<Page> pages = memoPages(fixture.engine());
    QCOMPARE(pages.size(), 1);
    QCOMPARE(texts(pages[0]),
             QStringList({"ORDER-A", "LINES", "ITEM-p", "ITEM-q", "ITEM-r", "ITEM-s", "COUNT-4",
                          "ORDER-B", "LINES", "ITEM-t", "COUNT-1", "ORDER-C", "ORDERS-3"}));
    for (qsizetype i = 1; i < pages[0].size(); ++i)
        QCOMPARE(pages[0][i].rect.top(), pages[0][i - 1].rect.top() + 20);
}

void TestLayoutFidelity::subreportPrintsInline_data()
{
    QTest::addColumn<int>("mainRows");
    QTest::addColumn<int>("subRows");
    QTest::addColumn<bool>("printOnParent");
    QTest::addColumn<QStringList>("footers");
    QTest::newRow("fits") << 2 << 3 << false << QStringList{"1/1"};
    // 30 rows of 15 px do not fit above the page footer: they go on to a second page, or
    // stay on the page of the band that holds them.
    QTest::newRow("flows over") << 1 << 30 << false << QStringList{"1/2", "2/2"};
    QTest::newRow("on parent") << 1 << 30 << true << QStringList{"1/1"};
}

void TestLayoutFidelity::subreportPrintsInline()
{
    QFETCH(int, mainRows);
    QFETCH(int, subRows);
    QFETCH(bool, printOnParent);
    QFETCH(QStringList, footers);
    ReportFixture fixture;
    const QString main =
        band("TfrxMasterData", "Main", 0, 20,
             QStringLiteral("RowCount=\"%1\" Child=\"Holder\"").arg(mainRows),
             memo("M", 0, 0, "MAIN-[Line#]")) +
        band("TfrxChild", "Holder", 30, 30, {},
             memo("HD", 0, 0, "HOLD") +
                 QStringLiteral("<TfrxSubreport Name=\"Sub1\" Left=\"50\" Top=\"10\" "
                                "Width=\"200\" Height=\"20\" Page=\"Page2\" PrintOnParent=\"%1\"/>")
                     .arg(printOnParent ? "True" : "False")) +
        band("TfrxPageFooter", "PF", 200, 20, {}, memo("PFM", 0, 0, "[Page#]/[TotalPages#]"));
    const QString sub =
        band("TfrxMasterData", "SubRows", 0, 15, QStringLiteral("RowCount=\"%1\"").arg(subRows),
             memo("S", 5, 0, "SUB-[Line#]"));
    QVERIFY2(
        fixture.load(reportXml(pageXml("Page1", 100, 100, main) + pageXml("Page2", 100, 100, sub))),
        qPrintable(fixture.error()));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const QList<Page> pages = memoPages(fixture.engine());
    QCOMPARE(pages.size(), footers.size());
    for (qsizetype i = 0; i < pages.size(); ++i)
        QVERIFY2(find(pages[i], footers[i]), qPrintable(texts(pages[i]).join(' ')));

    // The subreport's rows start at its own place in the holding band: the band is at
    // y 20, the subreport 10 below and 50 right of it, the row's memo 5 further right.
    const Page& first = pages[0];
    const Placed* sub1 = find(first, "SUB-1");
    QVERIFY(sub1);
    QCOMPARE(sub1->rect.topLeft(), QPointF(55, 30));
    QCOMPARE(find(first, "SUB-2")->rect.top(), 45.0);
    if (subRows == 3) {
        // The next band follows the subreport's last row (60 + 15), not the band's height.
        QCOMPARE(find(first, "MAIN-2")->rect.top(), 75.0);
    } else if (!printOnParent) {
        // Rows down to the page footer (378 - 20 px): 30 + 21 * 15; the rest start page 2.
        const Page& second = pages[1];
        QVERIFY(find(first, "SUB-21"));
        QVERIFY(!find(first, "SUB-22"));
        QCOMPARE(find(second, "SUB-22")->rect.topLeft(), QPointF(55, 0));
        QVERIFY(find(second, "SUB-30"));
    } else {
        QVERIFY(find(first, "SUB-30"));
    }
}

void TestLayoutFidelity::subreportNestingIsBounded()
{
    // Two pages that hold each other as subreports.
    ReportFixture fixture;
    auto holder = [](const QString& name, const QString& target) {
        return band("TfrxMasterData", name, 0, 20, "RowCount=\"1\"",
                    memo(name + "M", 0, 0, name) +
                        QStringLiteral("<TfrxSubreport Name=\"%1Sub\" Left=\"0\" Top=\"20\" "
                                       "Width=\"100\" Height=\"20\" Page=\"%2\"/>")
                            .arg(name, target));
    };
    QVERIFY2(fixture.load(reportXml(pageXml("Page1", 100, 100, holder("Top", "Page2")) +
                                    pageXml("Page2", 100, 100, holder("Ping", "Page3")) +
                                    pageXml("Page3", 100, 100, holder("Pong", "Page2")))),
             qPrintable(fixture.error()));
    QVERIFY(!fixture.prepare());
    QVERIFY2(fixture.error().contains("子报表嵌套超过"), qPrintable(fixture.error()));
}

void TestLayoutFidelity::overlayOnEveryPage_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::newRow("behind") << false;
    QTest::newRow("on top") << true;
}

void TestLayoutFidelity::overlayOnEveryPage()
{
    QFETCH(bool, onTop);
    ReportFixture fixture;
    const QString bands =
        band("TfrxOverlay", "Mark", 0, 50, QStringLiteral("PrintOnTop=\"%1\"").arg(onTop),
             memo("W", 40, 10, "WATERMARK")) +
        band("TfrxMasterData", "Rows", 60, 40, "RowCount=\"10\"", memo("R", 0, 0, "ROW-[Line#]"));
    QVERIFY2(fixture.load(onePageFormat(100, 60, bands)), qPrintable(fixture.error()));
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const QList<Page> pages = memoPages(fixture.engine());
    QVERIFY(pages.size() >= 2);
    for (const Page& page : pages) {
        const Placed* mark = find(page, "WATERMARK");
        QVERIFY(mark);
        QCOMPARE(mark->rect.topLeft(), QPointF(40, 10));
        // Behind the rows or over them.
        for (const Placed& placed : page) {
            if (placed.text.startsWith("ROW"))
                QCOMPARE(mark->index > placed.index, onTop);
        }
    }
}

void TestLayoutFidelity::pageObjectsReadTheRecordOfTheirPage()
{
    // Rows of 60 px on a 151 px page: two records per page.
    ReportFixture fixture;
    const QString content = memo("P", 200, 130, "PAGE-[Items.\"name\"]") +
                            band("TfrxMasterData", "Rows", 0, 60, "DataSetName=\"Items\"",
                                 memo("R", 0, 0, "ROW-[Items.\"name\"]"));
    QVERIFY2(fixture.load(onePageFormat(100, 40, content)), qPrintable(fixture.error()));
    const auto items =
        addSource(fixture.report(), "Items", {"name"}, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const QList<Page> pages = memoPages(fixture.engine());
    QCOMPARE(pages.size(), 3);
    const QStringList expected = {"a", "c", "e"};
    for (int i = 0; i < 3; ++i) {
        const QStringList onPage = texts(pages[i]);
        QCOMPARE(onPage.filter("PAGE-"), QStringList{"PAGE-" + expected[i]});
        QCOMPARE(onPage.first(), "PAGE-" + expected[i]);
    }
}

void TestLayoutFidelity::displayFormats_data()
{
    QTest::addColumn<QString>("formatAttributes");
    QTest::addColumn<bool>("decimalCommaReportWide");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("warns");
    const QString numeric = "DisplayFormat.Kind=\"fkNumeric\" ";
    QTest::newRow("default separators")
        << numeric + "DisplayFormat.FormatStr=\"%2.2n\"" << false << "1,200.50" << false;
    // Formats saved with a decimal comma only: the thousands separator is not a comma too.
    QTest::newRow("decimal comma only")
        << numeric + "DisplayFormat.FormatStr=\"%2.2n\" DisplayFormat.DecimalSeparator=\",\""
        << false << "1.200,50" << false;
    QTest::newRow("both set")
        << numeric + "DisplayFormat.FormatStr=\"%2.2n\" DisplayFormat.DecimalSeparator=\",\" "
                     "DisplayFormat.ThousandSeparator=\" \""
        << false << "1 200,50" << false;
    QTest::newRow("thousands like the decimals")
        << numeric + "DisplayFormat.FormatStr=\"%2.2n\" DisplayFormat.ThousandSeparator=\".\""
        << false << "1,200.50" << false;
    QTest::newRow("report-wide decimal comma")
        << numeric + "DisplayFormat.FormatStr=\"%2.2n\"" << true << "1.200,50" << false;
    QTest::newRow("memo over report-wide")
        << numeric + "DisplayFormat.FormatStr=\"%2.2n\" DisplayFormat.DecimalSeparator=\".\""
        << true << "1,200.50" << false;
    QTest::newRow("precision after a comma")
        << numeric + "DisplayFormat.FormatStr=\"%2,2m\" DisplayFormat.DecimalSeparator=\",\""
        << false << "¥1.200,50" << false;
    QTest::newRow("unreadable format")
        << numeric + "DisplayFormat.FormatStr=\"%2.2q\"" << false << "1200.5" << true;
}

void TestLayoutFidelity::displayFormats()
{
    QFETCH(QString, formatAttributes);
    QFETCH(bool, decimalCommaReportWide);
    QFETCH(QString, expected);
    QFETCH(bool, warns);
    ReportFixture fixture;
    const QString bands = band("TfrxMasterData", "Rows", 0, 20, "DataSetName=\"Items\"",
                               memo("Amount", 0, 0, "[Items.\"v\"]", formatAttributes));
    QVERIFY2(fixture.load(onePageFormat(100, 100, bands)), qPrintable(fixture.error()));
    const auto items = addSource(fixture.report(), "Items", {"v"}, {{"1200.5"}});
    if (decimalCommaReportWide) {
        FormatSettings settings;
        settings.decimalSeparator = ',';
        settings.thousandSeparator = '.';
        fixture.engine().setFormatSettings(settings);
    }
    QVERIFY2(fixture.prepare(), qPrintable(fixture.error()));
    const QList<Page> pages = memoPages(fixture.engine());
    QCOMPARE(texts(pages.value(0)), QStringList{expected});
    const QStringList formatWarnings = fixture.engine().warnings().filter("display format");
    QCOMPARE(formatWarnings.size(), warns ? 1 : 0);
    if (warns) {
        QVERIFY2(formatWarnings[0].contains("Amount") && formatWarnings[0].contains("%2.2q"),
                 qPrintable(formatWarnings[0]));
    }
}

QTEST_MAIN(TestLayoutFidelity)
#include "tst_layout_fidelity.moc"
