// What the printer system's words become: label printers recognised by driver or media,
// refusals and reasons in Chinese, the options a label job goes with.
#include "common/printing/CupsJob.h"
#include "common/printing/PrinterReasons.h"
#include "common/printing/PrinterStatus.h"

#include <QtTest>

class TestPrinterStatus : public QObject
{
    Q_OBJECT

private slots:
    void labelPrinter_data()
    {
        QTest::addColumn<QString>("makeAndModel");
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<bool>("labelDriver");
        QTest::addColumn<bool>("label");
        const QStringList office{"iso_a4_210x297mm", "na_letter_8.5x11in"};
        const QStringList labels{"oe_4x6-label_4x6in", "om_80x50mm_80x50mm"};
        QTest::newRow("ZPL driver") << "Zebra ZPL Label Printer" << office << true << true;
        QTest::newRow("EPL2 driver") << "Generic EPL2 printer" << QStringList() << true << true;
        QTest::newRow("driverless, label media") << "Label 203" << labels << false << true;
        QTest::newRow("label and office media")
            << "IPP Everywhere" << (labels + office) << false << false;
        QTest::newRow("office printer") << "HP LaserJet" << office << false << false;
        QTest::newRow("nothing known") << "" << QStringList() << false << false;
        QTest::newRow("model merely containing a word")
            << "Zebraprint Office 3000" << office << false << false;
    }
    void labelPrinter()
    {
        QFETCH(QString, makeAndModel);
        QFETCH(QStringList, media);
        QFETCH(bool, labelDriver);
        QFETCH(bool, label);
        PrinterStatus printer;
        printer.makeAndModel = makeAndModel;
        printer.media = media;
        QCOMPARE(printer.hasLabelDriver(), labelDriver);
        QCOMPARE(printer.isLabelPrinter(), label);
    }

    void refusal_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("idle") << 3 << true << QStringList() << ""
                              << "";
        QTest::newRow("printing, low on paper")
            << 4 << true << QStringList{"media-low-report"} << ""
            << "";
        QTest::newRow("paused") << 5 << true << QStringList{"paused"} << ""
                                << "打印机“P”已暂停";
        QTest::newRow("stopped, out of paper")
            << 5 << true << QStringList{"media-empty-error", "door-open-warning"} << ""
            << "打印机“P”已暂停（缺纸、舱门打开）";
        QTest::newRow("stopped by its backend")
            << 5 << true << QStringList{"paused"} << "Unable to open device"
            << "打印机“P”已暂停：Unable to open device";
        QTest::newRow("not accepting") << 3 << false << QStringList() << ""
                                       << "打印机“P”不接受打印任务";
        QTest::newRow("unknown keyword kept")
            << 5 << true << QStringList{"com.vendor-jam-error"} << ""
            << "打印机“P”已暂停（com.vendor-jam-error）";
    }
    void refusal()
    {
        QFETCH(int, state);
        QFETCH(bool, accepting);
        QFETCH(QStringList, reasons);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        PrinterStatus printer;
        printer.name = QStringLiteral("P");
        printer.state = PrinterStatus::State(state);
        printer.accepting = accepting;
        printer.reasons = reasons;
        printer.message = message;
        QCOMPARE(printer.refusal(), expected);
    }

    void jobFailure()
    {
        CupsJob::Status status;
        status.state = CupsJob::Aborted;
        status.reasons = {"aborted-by-system", "job-printing"};
        status.printerReasons = {"offline-report"};
        status.printerMessage = QStringLiteral("Unable to open file");
        QVERIFY(status.failed() && status.finished());
        QCOMPARE(status.failure(),
                 QStringLiteral(
                     "打印任务已中止（打印机离线、任务已被打印系统中止）：Unable to open file"));
        status.state = CupsJob::Pending;
        QVERIFY(!status.failed() && !status.finished());
    }

    void jobOptions_data()
    {
        QTest::addColumn<QSizeF>("media");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("mediaOption");
        QTest::addColumn<QString>("copiesOption");
        QTest::newRow("landscape label") << QSizeF(80, 50) << 3 << "media=Custom.80x50mm"
                                         << "copies=3";
        QTest::newRow("inch label") << QSizeF(101.6, 63.5) << 1 << "media=Custom.101.6x63.5mm"
                                    << "copies=1";
        QTest::newRow("odd size, no copies")
            << QSizeF(57.123, 31.999) << 0 << "media=Custom.57.12x32mm"
            << "copies=1";
    }
    void jobOptions()
    {
        QFETCH(QSizeF, media);
        QFETCH(int, copies);
        QFETCH(QString, mediaOption);
        QFETCH(QString, copiesOption);
        CupsJob::Options options;
        options.mediaMm = media;
        options.copies = copies;
        const QStringList list = CupsJob::optionsFor(options);
        QVERIFY2(list.contains(mediaOption), qPrintable(list.join(' ')));
        QVERIFY(list.contains(copiesOption));
        // Nothing scales or turns the label.
        QVERIFY(list.contains(QStringLiteral("print-scaling=none")));
        QVERIFY(list.contains(QStringLiteral("orientation-requested=3")));
    }
};

QTEST_GUILESS_MAIN(TestPrinterStatus)
#include "tst_printer_status.moc"
