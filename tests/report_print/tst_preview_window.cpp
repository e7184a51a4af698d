// The preview opens fitted to its window with the zoom shown, zooms with Ctrl+wheel, and
// offers its PDF export in the user's documents folder under the label's name.
#include "report/core/TfrxReport.h"
#include "report/print/PageView.h"
#include "report/print/PreviewWindow.h"
#include "report/print/ReportPrinter.h"
#include "report/render/ReportEngine.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QWheelEvent>
#include <QtTest>

class TestPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void opensFittedWithZoomShown()
    {
        std::vector<PreparedPage> pages(1);
        pages[0].paperSize = QSizeF(60, 40);
        PreviewWindow window(pages);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A 60 × 40 mm label fills a 900 px window several times over.
        const double fitted = window.pageView()->zoom();
        QVERIFY2(fitted > 2.5, qPrintable(QString::number(fitted)));
        QCOMPARE(window.fit(), PreviewWindow::Fit::Page);
        QVERIFY2(window.zoomText().startsWith(QStringLiteral("适合页面 ")),
                 qPrintable(window.zoomText()));
        QVERIFY(window.zoomText().endsWith(QStringLiteral("%1%").arg(qRound(fitted * 100))));
        // Fitted means no scroll bars, whatever the window's size.
        auto* scroll = window.findChild<QScrollArea*>();
        QVERIFY(scroll);
        for (const QSize size : {QSize(900, 700), QSize(1120, 724), QSize(1000, 650),
                                 QSize(777, 555), QSize(1280, 800)}) {
            window.resize(size);
            QCoreApplication::processEvents();
            QVERIFY2(scroll->verticalScrollBar()->maximum() == 0 &&
                         scroll->horizontalScrollBar()->maximum() == 0,
                     qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        }
        window.resize(900, 700);
        QCoreApplication::processEvents();

        window.setFit(PreviewWindow::Fit::Width);
        QVERIFY(window.pageView()->zoom() >= fitted);
        QVERIFY(window.zoomText().startsWith(QStringLiteral("适合宽度 ")));

        // Ctrl+wheel: a zoom of the person's own, shown as a plain figure.
        const double before = window.pageView()->zoom();
        QWheelEvent wheel(QPointF(20, 20), window.pageView()->mapToGlobal(QPointF(20, 20)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window.pageView(), &wheel);
        QVERIFY(window.pageView()->zoom() < before);
        QCOMPARE(window.fit(), PreviewWindow::Fit::None);
        QCOMPARE(window.zoomText(),
                 QStringLiteral("%1%").arg(qRound(window.pageView()->zoom() * 100)));

        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("100%"))
                button->click();
        }
        QCOMPARE(window.pageView()->zoom(), 1.0);
        QCOMPARE(window.zoomText(), QStringLiteral("100%"));
        // The resize keeps a zoom the person chose.
        window.resize(600, 500);
        QCOMPARE(window.pageView()->zoom(), 1.0);
    }

    void exportOfferedInDocumentsUnderTheLabelsName_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("file");
        QTest::newRow("label id") << "product-cn"
                                  << "product-cn.pdf";
        QTest::newRow("path characters") << "a/b\\c:d*"
                                         << "a_b_c_d_.pdf";
        QTest::newRow("no name") << ""
                                 << "label.pdf";
        QTest::newRow("hidden file name") << "..x"
                                          << "label..x.pdf";
    }
    void exportOfferedInDocumentsUnderTheLabelsName()
    {
        QFETCH(QString, label);
        QFETCH(QString, file);
        TfrxReport report;
        ReportEngine engine(report);
        ReportPrinter printer(engine);
        printer.setExportName(label);
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(printer.exportPath(), QDir(documents).filePath(file));
    }
};

QTEST_MAIN(TestPreviewWindow)
#include "tst_preview_window.moc"
