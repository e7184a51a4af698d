// The demo server's sample labels load, fill and render, and their barcodes decode.
#include "plugins/label/TLabelBinding.h"
#include "plugins/label/TReportFunctions.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxReport.h"
#include "report/render/ReportEngine.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Json = nlohmann::ordered_json;

// Builds one entry of a block's fieldList. The name is the key under which the rows in forPrint
// carry the value. Columns holding amounts pass "0" as type, the others keep the default.
static Json field(const char* name, const char* des, const char* type = "1")
{
    return Json{{"fieldName", name}, {"fieldDes", des}, {"dataType", type}, {"dataWidth", "100"}};
}

// Each row is a complete print request for one label file, taken from binding to rendered pages
// without a server in between.
class TestSampleLabels : public QObject
{
    Q_OBJECT

private slots:
    // labelId is the file name without its extension, pages the number of PNG files expected.
    // Symbols are written as zbarimg prints them, type and content joined by a colon; an empty
    // list means that nothing is decoded.
    void samples_data()
    {
        QTest::addColumn<QString>("labelId");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<int>("pages");

        Json goods{{"uiObjCode", "goods"}, {"uiObjName", "Goods"}, {"isMaster", "true"}};
        goods["fieldList"] = Json::array({field("NAME", "品名"), field("SIZE", "规格"),
                                          field("ORIGIN", "产地"), field("PRICE", "价格", "0"),
                                          field("CODE", "条码"), field("TRACE", "追溯码")});
        // PRICE is given as text here, while the shipping and price-tag rows give their numbers as
        // JSON numbers, so both forms pass through the binding.
        goods["forPrint"] = Json::array({Json{{"NAME", "有机大米"},
                                              {"SIZE", "5kg/袋"},
                                              {"ORIGIN", "黑龙江五常"},
                                              {"PRICE", "89.90"},
                                              {"CODE", "6901234567892"},
                                              {"TRACE", "https://example.invalid/t/0001"}}});
        // The two symbols carry the CODE and TRACE values of the row above, so a barcode bound to
        // the wrong field would not match.
        QTest::newRow("product-cn")
            << "product-cn"
            << QByteArray::fromStdString(Json{{"printData", Json::array({goods})}}.dump())
            << QStringList{"CODE-128:6901234567892", "QR-Code:https://example.invalid/t/0001"} << 1;

        Json ship{{"uiObjCode", "ship"}, {"uiObjName", "Ship"}, {"isMaster", "true"}};
        ship["fieldList"] = Json::array({field("NO", "单号"), field("TO", "收件人"),
                                         field("TEL", "电话"), field("ADDR", "地址"),
                                         field("FROM", "寄件人"), field("FROMADDR", "寄件地址"),
                                         field("KG", "重量", "0"), field("EAN", "商品条码")});
        // The EAN value needs a correct check digit. For 690123456789 the digits in odd places add
        // up to 26 and those in even places to 34; 26 + 3 * 34 = 128, and 2 is missing to 130,
        // hence the final 2.
        ship["forPrint"] = Json::array({Json{{"NO", "TF2026121500001"},
                                             {"TO", "张三"},
                                             {"TEL", "13800000000"},
                                             {"ADDR", "上海市浦东新区"},
                                             {"FROM", "铁风仓"},
                                             {"FROMADDR", "杭州市"},
                                             {"KG", 1.25},
                                             {"EAN", "6901234567892"}}});
        QTest::newRow("shipping") << "shipping"
                                  << QByteArray::fromStdString(
                                         Json{{"printData", Json::array({ship})}}.dump())
                                  << QStringList{"EAN-13:6901234567892"} << 1;

        Json price{{"uiObjCode", "price"}, {"uiObjName", "Price"}, {"isMaster", "true"}};
        price["fieldList"] = Json::array({field("NAME", "品名"), field("UNIT", "单位"),
                                          field("PRICE", "价格", "0"), field("ORIGIN", "产地")});
        // Three rows at two tags a row fill one row and half of another, which makes the two pages
        // expected below.
        price["forPrint"] =
            Json::array({Json{{"NAME", "苹果"}, {"UNIT", "斤"}, {"PRICE", 6.8}, {"ORIGIN", "烟台"}},
                         Json{{"NAME", "香蕉"}, {"UNIT", "斤"}, {"PRICE", 4.5}, {"ORIGIN", "海南"}},
                         Json{{"NAME", "橙子"}, {"UNIT", "斤"}, {"PRICE", 7}, {"ORIGIN", "赣南"}}});
        // Two tags a row, one row a page.
        QTest::newRow("price-tag")
            << "price-tag"
            << QByteArray::fromStdString(Json{{"printData", Json::array({price})}}.dump())
            << QStringList() << 2;

        // Master and detail blocks; the format's detail band keeps each order's own lines.
        Json order{{"uiObjCode", "order"}, {"uiObjName", "Order"}, {"isMaster", "true"}};
        order["fieldList"] =
            Json::array({field("ID", "ID"), field("NO", "单号"), field("CUSTOMER", "客户")});
        order["forPrint"] = Json::array({Json{{"ID", "1"}, {"NO", "SO-1"}, {"CUSTOMER", "张三"}},
                                         Json{{"ID", "2"}, {"NO", "SO-2"}, {"CUSTOMER", "李四"}}});
        // isMaster is the text "false" and marks this block as the detail of the orders.
        Json lines{{"uiObjCode", "lines"}, {"uiObjName", "OrderLines"}, {"isMaster", "false"}};
        lines["fieldList"] = Json::array({field("ORDER_ID", "订单ID"), field("NAME", "品名"),
                                          field("QTY", "数量", "0"), field("AMOUNT", "金额", "0")});
        // ORDER_ID repeats the ID of an order, so each of the two orders owns exactly one line.
        lines["forPrint"] =
            Json::array({Json{{"ORDER_ID", "1"}, {"NAME", "大米"}, {"QTY", 2}, {"AMOUNT", 179.8}},
                         Json{{"ORDER_ID", "2"}, {"NAME", "绿茶"}, {"QTY", 3}, {"AMOUNT", 45}}});
        QTest::newRow("sales-order")
            << "sales-order"
            << QByteArray::fromStdString(Json{{"printData", Json::array({order, lines})}}.dump())
            << QStringList() << 1;
    }

    void samples()
    {
        QFETCH(QString, labelId);
        QFETCH(QByteArray, request);
        QFETCH(QStringList, symbols);
        QFETCH(int, pages);

        // Reads the label from the source tree, so an edit to a shipped sample is tested as it
        // stands.
        QFile file(QStringLiteral(FERROVANE_SOURCE_DIR "/tools/demoserver/labels/") + labelId +
                   QStringLiteral(".fr3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        TfrxReport report;
        QString error;
        // Comes before Bind, which brings in the label's text, so the functions are already in the
        // report by then.
        QVERIFY2(TReportFunctions::Install(report, &error), qPrintable(error));
        // Declared after the report and before the binding and the engine: locals are destroyed in
        // reverse order, so both users go before the data and the report they were given.
        TClientDataSet master;
        TLabelBinding binding(report);
        QString marker;
        // marker and error are filled by the binding and shown together when it fails.
        QVERIFY2(binding.Bind(Json::parse(request.toStdString()), QString::fromUtf8(file.readAll()),
                              master, &marker, &error),
                 qPrintable(marker + QLatin1Char(' ') + error));

        ReportEngine engine(report);
        QTemporaryDir dir;
        QStringList files;
        // Fills files with the names of the pages written, which are counted against the row's
        // expectation next.
        QVERIFY2(engine.exportPng(dir.filePath(QStringLiteral("label.png")), 300, &files),
                 qPrintable(engine.errorString() + engine.errors().join(QLatin1Char('\n'))));
        QCOMPARE(files.size(), pages);
        // A warning fails the row even though the export succeeded.
        QVERIFY2(engine.warnings().isEmpty(),
                 qPrintable(engine.warnings().join(QLatin1Char('\n'))));
        // Labels without barcodes are finished here, so they pass without the external decoder.
        if (symbols.isEmpty())
            return;
        // Checked only after rendering, so a machine without zbarimg still tests binding, page
        // count and warnings before the row is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            QSKIP("zbarimg not installed");
        QProcess zbar;
        // Only the first page is decoded; the rows that list symbols expect a single page.
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), files.first()});
        // Returns false if the program did not start or ran longer than 30 seconds, so a hanging
        // decoder cannot block the test.
        QVERIFY(zbar.waitForFinished(30000));
        const QString decoded = QString::fromUtf8(zbar.readAllStandardOutput());
        // Searches the whole output for each symbol, so neither their order nor additional symbols
        // matter.
        for (const QString& symbol : symbols)
            QVERIFY2(decoded.contains(symbol), qPrintable(decoded));
    }
};

// Supplies main(). The moc file is included after it because the Q_OBJECT class is declared in a
// source file, not in a header.
QTEST_MAIN(TestSampleLabels)
#include "tst_samplelabels.moc"
