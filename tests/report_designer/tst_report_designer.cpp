#include "common/ui/HeldEscapeFilter.h"
#include "common/ui/TUAppUi.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TField.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/BarcodeEditor.h"
#include "report/designer/BarcodeTypeChooser.h"
#include "report/designer/DataTree.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/DisplayFormatEditor.h"
#include "report/designer/ExpressionEditor.h"
#include "report/designer/LabelSetupDialog.h"
#include "report/designer/PagePanel.h"
#include "report/designer/PropertyPanel.h"
#include "report/designer/RecoveryStore.h"
#include "report/designer/Rulers.h"
#include "report/designer/SampleView.h"
#include "report/designer/SaveMarks.h"
#include "report/designer/TfrxDesigner.h"
#include "report/designer/ViewItem.h"
#include "report/print/ReportPrinter.h"
#include "report/render/PagePainter.h"
#include "report/render/ReportEngine.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QtMath>

namespace {
const QString Fixture = QStringLiteral(FERROVANE_TEST_DATA_DIR "/label.fr3");
const QString KindsFixture = QStringLiteral(FERROVANE_TEST_DATA_DIR "/kinds.fr3");

// Pixels that differ between two pictures of the same size.
QRect difference(const QImage& a, const QImage& b)
{
    QRect r;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
        }
    }
    return r;
}
} // namespace

class TstReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newReportDefaults();
    void designReportIsModalAndCloses();
    void itemsAtTrueSize();
    void mouseMoveUndoRedo_data();
    void mouseMoveUndoRedo();
    void mouseResize();
    void dragBetweenBandAndPage_data();
    void dragBetweenBandAndPage();
    void dataBand();
    void arrowKeys_data();
    void arrowKeys();
    void insertAndDelete_data();
    void insertAndDelete();
    void copyPaste();
    void insertPicture_data();
    void insertPicture();
    void fieldFromDataTree_data();
    void fieldFromDataTree();
    void propertyPanel();
    void pageSize();
    void propertyPanelRejectsBadName_data();
    void propertyPanelRejectsBadName();
    void labelFromScratchPrints();
    void preview_data();
    void preview();
    void saveCommands_data();
    void saveCommands();
    void closeWithChanges_data();
    void closeWithChanges();
    void reopenAfterClosing_data();
    void reopenAfterClosing();
    void clickAtVisibleEdge_data();
    void clickAtVisibleEdge();
    void barcodeWidthAsPrinted();
    void escapeNeverCloses_data();
    void escapeNeverCloses();
    void failedUploadKeepsWork_data();
    void failedUploadKeepsWork();
    void saveAsThenCloseAsks();
    void recoveryCopyWhileUnsaved();
    void recoveryAfterKill_data();
    void recoveryAfterKill();
    void openLocalFile();
    void usualKeys();
    void panelSpeaksLabels();
    void barcodeCommands();
    void fieldIntoText();
    void displayFormats_data();
    void displayFormats();
    void sampleData();

private:
    void loadFixture(TfrxReport& report);
    TfrxView* view(TfrxReport& report, const char* name);
    void openWindow(TfrxReport& report);
    // The report of every object kind on one data band, with a picture and one record.
    void loadKinds(TfrxReport& report);
    // Viewport pixels where the item is drawn: the view with and without it.
    QRect inkOnScreen(ViewItem* item);

    std::unique_ptr<TClientDataSet> m_table;
    std::unique_ptr<TfrxDBDataset> m_items;
    TfrxDesigner m_designer;
    std::unique_ptr<DesignerWindow> m_window;
    QStringList m_boxes;
    int m_answer = MsgResult::IDYES;
    int m_uploadAnswer = MsgResult::IDCANCEL; // the box after a failed upload
    QList<bool> m_hookCalls;
    bool m_hookResult = true;
};

void TstReportDesigner::initTestCase()
{
    // As the dock does.
    HeldEscapeFilter::install(*QCoreApplication::instance());
    // The designer's remembered zoom and panels go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
}

void TstReportDesigner::init()
{
    m_boxes.clear();
    m_hookCalls.clear();
    m_hookResult = true;
    m_answer = MsgResult::IDYES;
    m_uploadAnswer = MsgResult::IDCANCEL;
    TUAppUi::SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
        m_boxes << r.text;
        if (r.buttonTexts.value(0) == QStringLiteral("重试"))
            return m_uploadAnswer;
        const int buttons = r.flags & 0x0F;
        return buttons == MsgFlags::MB_YESNO || buttons == MsgFlags::MB_YESNOCANCEL
                   ? m_answer
                   : MsgResult::IDOK;
    });
    // New labels take the setup's defaults; new barcodes are Code 128.
    LabelSetupDialog::SetAnswerer([](LabelSetup*) { return true; });
    BarcodeTypeChooser::SetAnswerer([](const QString&) { return QStringLiteral("bcCode128"); });
    m_designer = TfrxDesigner();
    m_designer.SetOnSaveReport([this](TfrxReport* report, bool saveAs, QString*) {
        Q_ASSERT(report);
        m_hookCalls << saveAs;
        return m_hookResult;
    });
    m_table = std::make_unique<TClientDataSet>();
    m_table->AddFieldDef(QStringLiteral("NAME"), TFieldType::ftWideString, 50, false);
    m_table->AddFieldDef(QStringLiteral("CODE"), TFieldType::ftWideString, 20, false);
    QVERIFY(m_table->CreateDataSet());
    m_items = std::make_unique<TfrxDBDataset>();
    m_items->SetUserName(QStringLiteral("Items"));
    m_items->SetDataSet(m_table.get());
    m_items->FieldAliases() = QStringList{QStringLiteral("NAME=品名"), QStringLiteral("CODE=Code")};
}

void TstReportDesigner::cleanup()
{
    m_window.reset();
    TUAppUi::SetMessageBoxAnswerer(nullptr);
    LabelSetupDialog::SetAnswerer(nullptr);
    DesignerWindow::SetOpenFileChooser(nullptr);
    BarcodeTypeChooser::SetAnswerer(nullptr);
    ExpressionEditor::SetAnswerer(nullptr);
}

void TstReportDesigner::loadFixture(TfrxReport& report)
{
    report.DataSets().Add(m_items.get());
    QString error;
    QVERIFY2(report.LoadFromFile(Fixture, &error), qPrintable(error));
}

TfrxView* TstReportDesigner::view(TfrxReport& report, const char* name)
{
    return dynamic_cast<TfrxView*>(report.FindObject(QLatin1String(name)));
}

void TstReportDesigner::openWindow(TfrxReport& report)
{
    m_designer.PrepareReport(report);
    m_window = std::make_unique<DesignerWindow>(report, m_designer);
    // Mouse distances below are report pixels, unsnapped.
    m_window->setZoom(1.0);
    m_window->scene()->snap().setGridSnap(false);
    m_window->scene()->snap().setObjectSnap(false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TstReportDesigner::newReportDefaults()
{
    TfrxReport report;
    m_designer.PrepareReport(report);
    QCOMPARE(report.Pages().size(), 1);
    TfrxReportPage* page = report.Pages().first();
    QCOMPARE(report.ScriptLanguage(), QStringLiteral("PascalScript"));
    QCOMPARE(page->paperSize(), 9);
    QCOMPARE(page->paperWidth(), 210.0);
    QCOMPARE(page->paperHeight(), 297.0);
    QCOMPARE(page->orientation(), Frx::Orientation::Portrait);
    for (double m :
         {page->leftMargin(), page->topMargin(), page->rightMargin(), page->bottomMargin()})
        QCOMPARE(m, 10.0);
    const Frx::Font f = page->font();
    QCOMPARE(f.name, QStringLiteral("Arial"));
    QCOMPARE(f.height, -13);
    QVERIFY(!f.bold && !f.italic && !f.underline);
    QCOMPARE(m_designer.TemplateExt, QStringLiteral("fr3"));
    QCOMPARE(m_designer.Restrictions, 0);
    QVERIFY(!m_designer.RTLLanguage);

    // The page survives a save: the format keeps what the designer set.
    TfrxReport back;
    QVERIFY(back.LoadFromData(report.SaveToData()));
    QCOMPARE(back.Pages().size(), 1);
    QCOMPARE(back.Pages().first()->paperSize(), 9);

    // A report with pages is left as it is.
    m_designer.PrepareReport(report);
    QCOMPARE(report.Pages().size(), 1);
}

void TstReportDesigner::designReportIsModalAndCloses()
{
    TfrxReport report;
    bool wasModal = false;
    QTimer::singleShot(0, this, [&] {
        QWidget* w = QApplication::activeModalWidget();
        wasModal = qobject_cast<DesignerWindow*>(w) != nullptr;
        if (w)
            w->close();
    });
    QVERIFY(!m_designer.DesignReport(report));
    QVERIFY(wasModal);
    QCOMPARE(report.Pages().size(), 1);
    QVERIFY(m_boxes.isEmpty()); // nothing changed: no question
    // A new report starts as a label, not as a sheet of paper.
    const TfrxReportPage* page = report.Pages().first();
    QCOMPARE(page->paperWidth(), 60.0);
    QCOMPARE(page->paperHeight(), 40.0);
    QCOMPARE(page->leftMargin(), 0.0);
    QCOMPARE(page->bands().size(), 1);
}

void TstReportDesigner::itemsAtTrueSize()
{
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    DesignerScene* scene = m_window->scene();
    // Paper 60 mm wide at 96 dpi; margins 2 mm and 3 mm; band at Top 20.
    ViewItem* memo = scene->itemFor(view(report, "Memo1"));
    QVERIFY(memo);
    QCOMPARE(memo->scenePos().x(), Frx::mmToPx(2) + 10);
    QCOMPARE(memo->scenePos().y(), Frx::mmToPx(3) + 20 + 12);
    QCOMPARE(memo->size(), QSizeF(120, 20));
    ViewItem* title = scene->itemFor(view(report, "Title"));
    QVERIFY(title);
    QCOMPARE(title->scenePos(), QPointF(Frx::mmToPx(2) + 4, Frx::mmToPx(3) + 2));
    ViewItem* band = scene->itemFor(view(report, "MasterData1"));
    QVERIFY(band && band->isBand());
    QCOMPARE(band->size().width(), report.Pages().first()->printableSizePx().width());
    // Its caption stands beside the paper, over no object.
    QVERIFY(band->mapRectToScene(band->captionRect()).right() < 0);
    QVERIFY(scene->itemFor(view(report, "BarCode1")));
    QVERIFY(scene->sceneRect().contains(
        QRectF(QPointF(0, 0), QSizeF(Frx::mmToPx(60), Frx::mmToPx(40)))));
    // The data tree lists the source with its field aliases.
    DataTree* tree = m_window->dataTree();
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Items"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("品名"));
    QCOMPARE(DataTree::expressionOf(tree->topLevelItem(0)->child(1)),
             QStringLiteral("[Items.\"Code\"]"));
    QVERIFY(DataTree::expressionOf(tree->topLevelItem(0)).isEmpty());
    // Variables by category, each standing for [Name].
    QTreeWidgetItem* category = tree->topLevelItem(1)->child(0);
    QCOMPARE(category->text(0), QStringLiteral("标签"));
    QCOMPARE(DataTree::expressionOf(category->child(0)), QStringLiteral("[Shop]"));
}

void TstReportDesigner::mouseMoveUndoRedo_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("true size") << 1.0;
    QTest::newRow("200%") << 2.0;
}

void TstReportDesigner::mouseMoveUndoRedo()
{
    QFETCH(double, zoom);
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->setZoom(zoom);
    TfrxView* memo = view(report, "Memo1");
    QGraphicsView* gv = m_window->pageView();
    ViewItem* item = m_window->scene()->itemFor(memo);
    const QPoint start = gv->mapFromScene(item->mapToScene(QPointF(30, 10)));
    QTest::mousePress(gv->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(gv->viewport(), start + QPoint(15, 10));
    QTest::mouseMove(gv->viewport(), start + QPoint(30, 20));
    QTest::mouseRelease(gv->viewport(), Qt::LeftButton, {}, start + QPoint(30, 20));
    QCOMPARE(memo->left(), 10 + 30 / zoom);
    QCOMPARE(memo->top(), 12 + 20 / zoom);
    QVERIFY(m_window->document().isModified());
    QVERIFY(m_window->isWindowModified());
    QVERIFY(m_window->undoAction()->isEnabled());

    m_window->undoAction()->trigger();
    memo = view(report, "Memo1");
    QCOMPARE(memo->rect(), QRectF(10, 12, 120, 20));
    QCOMPARE(m_window->scene()->itemFor(memo)->pos(), QPointF(10, 12));
    QVERIFY(!m_window->undoAction()->isEnabled());
    QVERIFY(m_window->redoAction()->isEnabled());

    m_window->redoAction()->trigger();
    memo = view(report, "Memo1");
    const QPointF moved(10 + 30 / zoom, 12 + 20 / zoom);
    QCOMPARE(memo->rect(), QRectF(moved, QSizeF(120, 20)));
    QCOMPARE(m_window->scene()->itemFor(memo)->pos(), moved);
    // A plain click moves nothing and records nothing.
    m_window->undoAction()->trigger();
    QVERIFY(!m_window->undoAction()->isEnabled());
    item = m_window->scene()->itemFor(view(report, "Memo1"));
    const QPoint at = gv->mapFromScene(item->mapToScene(QPointF(30, 10)));
    QTest::mouseClick(gv->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!m_window->undoAction()->isEnabled());
    QCOMPARE(m_window->scene()->selectedView(), view(report, "Memo1"));
}

void TstReportDesigner::mouseResize()
{
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    TfrxView* memo = view(report, "Memo1");
    m_window->scene()->select(memo);
    QGraphicsView* gv = m_window->pageView();
    ViewItem* item = m_window->scene()->itemFor(memo);
    const QPoint corner = gv->mapFromScene(item->mapToScene(QPointF(120, 20)));
    QTest::mousePress(gv->viewport(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(gv->viewport(), corner + QPoint(20, 5));
    QTest::mouseRelease(gv->viewport(), Qt::LeftButton, {}, corner + QPoint(20, 5));
    QCOMPARE(memo->rect(), QRectF(10, 12, 140, 25));
}

void TstReportDesigner::dragBetweenBandAndPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QPointF>("at");
    // The band spans 20..120 of the printable area; Memo1 sits at 10,12 on it.
    QTest::newRow("page object onto the band") << QStringLiteral("Title") << QPoint(10, 60)
                                               << QStringLiteral("MasterData1") << QPointF(14, 42);
    QTest::newRow("band object off the band")
        << QStringLiteral("Memo1") << QPoint(0, 95) << QStringLiteral("Page1") << QPointF(10, 127);
    QTest::newRow("band object above the band")
        << QStringLiteral("Memo1") << QPoint(0, -31) << QStringLiteral("Page1") << QPointF(10, 1);
}

void TstReportDesigner::dragBetweenBandAndPage()
{
    QFETCH(QString, name);
    QFETCH(QPoint, by);
    QFETCH(QString, parent);
    QFETCH(QPointF, at);
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    auto* v = dynamic_cast<TfrxView*>(report.FindObject(name));
    const QString parentBefore = v->parent()->name();
    QGraphicsView* gv = m_window->pageView();
    const QPoint start = gv->mapFromScene(m_window->scene()->itemFor(v)->mapToScene(QPointF(5, 5)));
    QTest::mousePress(gv->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(gv->viewport(), start + by / 2);
    QTest::mouseMove(gv->viewport(), start + by);
    QTest::mouseRelease(gv->viewport(), Qt::LeftButton, {}, start + by);
    v = dynamic_cast<TfrxView*>(report.FindObject(name));
    QCOMPARE(v->parent()->name(), parent);
    QCOMPARE(v->rect().topLeft(), at);
    // The item follows into its new place and stays selected.
    ViewItem* item = m_window->scene()->itemFor(v);
    QVERIFY(item);
    QVERIFY(item->isSelected());
    QCOMPARE(item->pos(), at);
    m_window->undoAction()->trigger();
    QCOMPARE(report.FindObject(name)->parent()->name(), parentBefore);
}

void TstReportDesigner::dataBand()
{
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->scene()->select(view(report, "Memo1"));
    m_window->insertAction(DesignerWindow::ObjectKind::MasterData)->trigger();
    auto* band = dynamic_cast<TfrxBand*>(report.FindObject(QStringLiteral("MasterData2")));
    QVERIFY(band);
    QCOMPARE(band->parent()->name(), QStringLiteral("Page1"));
    QCOMPARE(band->dataSetName(), QStringLiteral("Items"));
    QVERIFY(band->top() >= 120);
    QVERIFY(band->height() > 0);

    // The data source is chosen from the report's sources; "none" clears the reference.
    m_window->scene()->select(view(report, "MasterData1"));
    QComboBox* sources = m_window->propertyPanel()->dataSourceEdit();
    QVERIFY(sources->isEnabled());
    QCOMPARE(sources->currentText(), QStringLiteral("Items"));
    QCOMPARE(sources->count(), 2);
    sources->setCurrentIndex(0);
    emit sources->activated(0);
    TfrxView* master = view(report, "MasterData1");
    QVERIFY(master->dataSetName().isEmpty());
    QVERIFY(!master->hasProp(QStringLiteral("DataSet")));
    // Objects have no data source to choose.
    m_window->scene()->select(view(report, "Memo1"));
    QVERIFY(!sources->isEnabled());
}

void TstReportDesigner::arrowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<QRectF>("rect");
    // One dot of a 203 dpi label printer; Ctrl changes the size.
    const double dot = 96.0 / 203;
    QTest::newRow("left") << int(Qt::Key_Left) << false << QRectF(10 - dot, 12, 120, 20);
    QTest::newRow("right") << int(Qt::Key_Right) << false << QRectF(10 + dot, 12, 120, 20);
    QTest::newRow("up") << int(Qt::Key_Up) << false << QRectF(10, 12 - dot, 120, 20);
    QTest::newRow("down") << int(Qt::Key_Down) << false << QRectF(10, 12 + dot, 120, 20);
    QTest::newRow("wider") << int(Qt::Key_Right) << true << QRectF(10, 12, 120 + dot, 20);
    QTest::newRow("lower") << int(Qt::Key_Up) << true << QRectF(10, 12, 120, 20 - dot);
}

void TstReportDesigner::arrowKeys()
{
    QFETCH(int, key);
    QFETCH(bool, resize);
    QFETCH(QRectF, rect);
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->scene()->select(view(report, "Memo1"));
    QTest::keyClick(m_window->pageView(), Qt::Key(key),
                    resize ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(view(report, "Memo1")->rect(), rect);
    QCOMPARE(m_window->scene()->itemFor(view(report, "Memo1"))->modelRect(), rect);
    // The panel speaks millimetres from the label's corner: the page's 2 mm margin added.
    QCOMPARE(m_window->propertyPanel()->leftEdit()->value(),
             qRound(Frx::pxToMm(rect.left() + Frx::mmToPx(2)) * 100) / 100.0);
    m_window->undoAction()->trigger();
    QCOMPARE(view(report, "Memo1")->rect(), QRectF(10, 12, 120, 20));
}

void TstReportDesigner::insertAndDelete_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("name");
    QTest::newRow("memo") << int(DesignerWindow::ObjectKind::Memo) << QStringLiteral("TfrxMemoView")
                          << QStringLiteral("Memo2");
    QTest::newRow("barcode") << int(DesignerWindow::ObjectKind::BarCode)
                             << QStringLiteral("TfrxBarCodeView") << QStringLiteral("BarCode2");
    QTest::newRow("line") << int(DesignerWindow::ObjectKind::Line) << QStringLiteral("TfrxLineView")
                          << QStringLiteral("Line1");
    QTest::newRow("shape") << int(DesignerWindow::ObjectKind::Shape)
                           << QStringLiteral("TfrxShapeView") << QStringLiteral("Shape1");
}

void TstReportDesigner::insertAndDelete()
{
    QFETCH(int, kind);
    QFETCH(QString, className);
    QFETCH(QString, name);
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->insertAction(DesignerWindow::ObjectKind(kind))->trigger();
    TfrxView* added = m_window->scene()->selectedView();
    QVERIFY(added);
    QCOMPARE(added->className(), className);
    QCOMPARE(added->name(), name);
    // Without a selection new objects go onto the data band.
    QCOMPARE(added->parent()->className(), QStringLiteral("TfrxMasterData"));
    QCOMPARE(added->rect().topLeft(), QPointF(8, 8));
    // A second one steps aside instead of covering the first.
    m_window->insertAction(DesignerWindow::ObjectKind(kind))->trigger();
    QCOMPARE(m_window->scene()->selectedView()->rect().topLeft(), QPointF(16, 16));
    m_window->undoAction()->trigger();
    added = dynamic_cast<TfrxView*>(report.FindObject(name)); // undo replaced the model
    m_window->scene()->select(added);
    QVERIFY(m_window->scene()->itemFor(added));
    QCOMPARE(m_window->propertyPanel()->nameEdit()->text(), name);

    // Saved and read back, the object is there.
    TfrxReport back;
    QVERIFY(back.LoadFromData(report.SaveToData()));
    QVERIFY(back.FindObject(name));

    m_window->deleteAction()->trigger();
    QVERIFY(!report.FindObject(name));
    QVERIFY(!m_window->scene()->selectedView());
    m_window->undoAction()->trigger();
    QVERIFY(report.FindObject(name));
    m_window->undoAction()->trigger();
    QVERIFY(!report.FindObject(name));

    // Deleting a band takes its objects along; the Delete key does the same as the button.
    m_window->scene()->select(view(report, "MasterData1"));
    QTest::keyClick(m_window->pageView(), Qt::Key_Delete);
    QVERIFY(!report.FindObject(QStringLiteral("MasterData1")));
    QVERIFY(!report.FindObject(QStringLiteral("Memo1")));
    QVERIFY(report.FindObject(QStringLiteral("Title")));
    m_window->undoAction()->trigger();
    QVERIFY(report.FindObject(QStringLiteral("Memo1")));
}

void TstReportDesigner::copyPaste()
{
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    QVERIFY(!m_window->pasteAction()->isEnabled());
    // Bands are not copied.
    m_window->scene()->select(view(report, "MasterData1"));
    m_window->copyAction()->trigger();
    QVERIFY(!m_window->pasteAction()->isEnabled());

    m_window->scene()->select(view(report, "Memo1"));
    m_window->copyAction()->trigger();
    QVERIFY(m_window->pasteAction()->isEnabled());
    QVERIFY(!m_window->document().isModified());
    // Pasted with a page object selected: onto the page, where the copied object sat on its
    // band, as that place is free there.
    m_window->scene()->select(view(report, "Title"));
    m_window->pasteAction()->trigger();
    auto* copy = dynamic_cast<TfrxMemoView*>(report.FindObject(QStringLiteral("Memo2")));
    QVERIFY(copy);
    QCOMPARE(copy->parent()->name(), QStringLiteral("Page1"));
    QCOMPARE(copy->rect(), QRectF(10, 12, 120, 20));
    QCOMPARE(copy->memoText(), QStringLiteral("[Items.\"品名\"]"));
    QCOMPARE(m_window->scene()->selectedView(), copy);
    // Pasting again makes another object, not a second one of the same name.
    m_window->pasteAction()->trigger();
    QVERIFY(report.FindObject(QStringLiteral("Memo3")));
    m_window->undoAction()->trigger();
    m_window->undoAction()->trigger();
    QVERIFY(!report.FindObject(QStringLiteral("Memo2")));
    QVERIFY(view(report, "Memo1"));
}

void TstReportDesigner::insertPicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSizeF>("size"); // empty: refused with a box
    QTest::newRow("png") << QStringLiteral("logo.png") << QSizeF(40, 20);
    // Larger than the printable area (about 212 x 132): shrunk, aspect kept.
    QTest::newRow("large png") << QStringLiteral("big.png") << QSizeF(211.654, 105.827);
    QTest::newRow("not a picture") << QStringLiteral("notes.txt") << QSizeF();
    QTest::newRow("missing") << QStringLiteral("absent.png") << QSizeF();
    QTest::newRow("cancelled") << QString() << QSizeF();
}

void TstReportDesigner::insertPicture()
{
    QFETCH(QString, file);
    QFETCH(QSizeF, size);
    QTemporaryDir dir;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    QImage big(800, 400, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QVERIFY(big.save(dir.filePath(QStringLiteral("big.png"))));
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    DesignerWindow::SetPictureFileChooser(
        [&](QWidget*) { return file.isEmpty() ? QString() : dir.filePath(file); });
    m_window->insertPictureAction()->trigger();
    DesignerWindow::SetPictureFileChooser(nullptr);
    auto* picture = dynamic_cast<TfrxPictureView*>(report.FindObject(QStringLiteral("Picture1")));
    if (size.isEmpty()) {
        QVERIFY(!picture);
        QCOMPARE(m_boxes.size(), file.isEmpty() ? 0 : 1);
        QVERIFY(!m_window->document().isModified());
        return;
    }
    QVERIFY(picture);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(picture->imageFormat(), QStringLiteral("png"));
    QVERIFY(qAbs(picture->rect().width() - size.width()) < 0.01);
    QVERIFY(qAbs(picture->rect().height() - size.height()) < 0.01);
    QCOMPARE(m_window->scene()->selectedView(), picture);
    // The picture survives the format.
    TfrxReport back;
    QVERIFY(back.LoadFromData(report.SaveToData()));
    auto* again = dynamic_cast<TfrxPictureView*>(back.FindObject(QStringLiteral("Picture1")));
    QVERIFY(again);
    QCOMPARE(QImage::fromData(again->imageData()).size(),
             file == "logo.png" ? QSize(40, 20) : QSize(800, 400));
}

void TstReportDesigner::fieldFromDataTree_data()
{
    QTest::addColumn<bool>("drop");
    QTest::newRow("double-click") << false;
    QTest::newRow("drag and drop") << true;
}

void TstReportDesigner::fieldFromDataTree()
{
    QFETCH(bool, drop);
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    DataTree* tree = m_window->dataTree();
    QTreeWidgetItem* field = tree->topLevelItem(0)->child(0);
    if (!drop) {
        const QRect r = tree->visualItemRect(field);
        // Item views want the press of the first click before the double click.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    } else {
        std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->indexFromItem(field)}));
        QVERIFY(mime);
        QCOMPARE(mime->text(), QStringLiteral("[Items.\"品名\"]"));
        // Dropped on the band 60 px from its top.
        ViewItem* band = m_window->scene()->itemFor(view(report, "MasterData1"));
        const QPointF at = band->mapToScene(QPointF(25, 60));
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setScenePos(at);
        event.setMimeData(mime.get());
        event.setProposedAction(Qt::CopyAction);
        event.setPossibleActions(Qt::CopyAction);
        QApplication::sendEvent(m_window->scene(), &event);
        QVERIFY(event.isAccepted());
    }
    auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject(QStringLiteral("Memo2")));
    QVERIFY(memo);
    QCOMPARE(memo->memoText(), QStringLiteral("[Items.\"品名\"]"));
    QCOMPARE(memo->parent()->className(), QStringLiteral("TfrxMasterData"));
    if (drop)
        QCOMPARE(memo->rect().topLeft(), QPointF(25, 60));
    QCOMPARE(m_window->scene()->selectedView(), memo);
    QVERIFY(m_window->document().isModified());
    // One step for the user: undo removes the memo with its text.
    m_window->undoAction()->trigger();
    QVERIFY(!report.FindObject(QStringLiteral("Memo2")));
}

void TstReportDesigner::propertyPanel()
{
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->scene()->select(view(report, "Memo1"));
    PropertyPanel* panel = m_window->propertyPanel();
    // The panel is shown whole, nothing cut off on the right.
    QCoreApplication::processEvents();
    auto* column = m_window->findChild<QScrollArea*>();
    QVERIFY(column && column->widget()->isAncestorOf(panel));
    QVERIFY(column->viewport()->width() >= column->widget()->minimumSizeHint().width());
    QCOMPARE(panel->textEdit()->toPlainText(), QStringLiteral("[Items.\"品名\"]"));
    // Positions count from the label's corner, as the rulers do: the format stores them from
    // the band, inside the page's margins (left 2 mm, top 3 mm; the band starts 20 px down).
    QCOMPARE(panel->topEdit()->value(),
             qRound(Frx::pxToMm(12 + 20 + Frx::mmToPx(3)) * 100) / 100.0);
    panel->leftEdit()->setValue(10); // mm
    QCOMPARE(view(report, "Memo1")->left(), Frx::mmToPx(10) - Frx::mmToPx(2));
    QCOMPARE(m_window->scene()->itemFor(view(report, "Memo1"))->pos().x(),
             Frx::mmToPx(10) - Frx::mmToPx(2));
    // Where the rulers put it: the scene's coordinates are the paper's.
    const QPointF onPaper =
        m_window->scene()->itemFor(view(report, "Memo1"))->mapToScene(QPointF(0, 0));
    QCOMPARE(qRound(Frx::pxToMm(onPaper.x()) * 100), 1000);
    // Rounding for the display moves nothing that was not edited.
    QCOMPARE(view(report, "Memo1")->top(), 12.0);
    QCOMPARE(view(report, "Memo1")->width(), 120.0);
    panel->textEdit()->setPlainText(QStringLiteral("价格 [Items.\"Code\"]"));
    panel->applyTextButton()->click();
    QCOMPARE(static_cast<TfrxMemoView*>(view(report, "Memo1"))->memoText(),
             QStringLiteral("价格 [Items.\"Code\"]"));
    // Style changes keep the stored family, whatever the system substitutes for it.
    panel->boldEdit()->setChecked(true);
    QCOMPARE(view(report, "Memo1")->font().name, QStringLiteral("Arial"));
    QVERIFY(view(report, "Memo1")->font().bold);
    QCOMPARE(panel->fontNameEdit()->currentText(), QStringLiteral("Arial"));
    panel->nameEdit()->setText(QStringLiteral("PriceText"));
    emit panel->nameEdit()->editingFinished();
    QVERIFY(report.FindObject(QStringLiteral("PriceText")));
    // Text typed but not applied is not lost when saving.
    panel->textEdit()->setPlainText(QStringLiteral("typed"));
    QVERIFY(m_window->save());
    QCOMPARE(static_cast<TfrxMemoView*>(view(report, "PriceText"))->memoText(),
             QStringLiteral("typed"));
    // Five steps back: the typed text, name, bold, text, position.
    for (int i = 0; i < 5; ++i)
        m_window->undoAction()->trigger();
    QCOMPARE(view(report, "Memo1")->rect(), QRectF(10, 12, 120, 20));
}

void TstReportDesigner::pageSize()
{
    TfrxReport report;
    openWindow(report);
    PagePanel* panel = m_window->pagePanel();
    QVERIFY(panel->isVisible());
    QVERIFY(!m_window->propertyPanel()->isVisible());
    QCOMPARE(panel->paperWidthEdit()->value(), 210.0);

    // A label: 60 x 40 mm with 2 mm margins.
    panel->paperWidthEdit()->setValue(60);
    panel->paperHeightEdit()->setValue(40);
    for (int side = 0; side < 4; ++side)
        panel->marginEdit(side)->setValue(2);
    TfrxReportPage* page = report.Pages().first();
    QCOMPARE(page->paperWidth(), 60.0);
    QCOMPARE(page->paperHeight(), 40.0);
    QCOMPARE(page->paperSize(), 256);
    QCOMPARE(page->leftMargin(), 2.0);
    QCOMPARE(page->bottomMargin(), 2.0);
    QVERIFY(m_window->scene()->sceneRect().width() < Frx::mmToPx(60) + 50);
    QVERIFY(m_boxes.isEmpty());

    // Margins wider than the paper are refused with a reason; nothing changes.
    panel->marginEdit(0)->setValue(58);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(page->leftMargin(), 2.0);
    QCOMPARE(panel->marginEdit(0)->value(), 2.0);

    // Selecting an object shows its properties instead; undo brings A4 back.
    m_window->insertAction(DesignerWindow::ObjectKind::Memo)->trigger();
    QVERIFY(!panel->isVisible());
    QVERIFY(m_window->propertyPanel()->isVisible());
    for (int i = 0; i < 8 && m_window->undoAction()->isEnabled(); ++i)
        m_window->undoAction()->trigger();
    page = report.Pages().first();
    QCOMPARE(page->paperWidth(), 210.0);
    QCOMPARE(page->paperSize(), 9);
    QCOMPARE(m_window->pagePanel()->paperWidthEdit()->value(), 210.0);
}

void TstReportDesigner::propertyPanelRejectsBadName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("taken") << QStringLiteral("title");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank inside") << QStringLiteral("a b");
}

void TstReportDesigner::propertyPanelRejectsBadName()
{
    QFETCH(QString, name);
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->scene()->select(view(report, "Memo1"));
    PropertyPanel* panel = m_window->propertyPanel();
    panel->nameEdit()->setText(name);
    emit panel->nameEdit()->editingFinished();
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(view(report, "Memo1"));
    QCOMPARE(panel->nameEdit()->text(), QStringLiteral("Memo1"));
    QVERIFY(!m_window->document().isModified());
}

void TstReportDesigner::labelFromScratchPrints()
{
    // A new report laid out only through the designer renders with the engine.
    TfrxReport report;
    report.DataSets().Add(m_items.get());
    for (const char* name : {"苹果", "梨"}) {
        QVERIFY(m_table->Append());
        m_table->FindField(QStringLiteral("NAME"))->SetValue(QString::fromUtf8(name));
        m_table->FindField(QStringLiteral("CODE"))->SetValue(QStringLiteral("6901234567892"));
        QVERIFY(m_table->Post());
    }
    openWindow(report);
    PagePanel* page = m_window->pagePanel();
    page->paperWidthEdit()->setValue(60);
    page->paperHeightEdit()->setValue(40);
    m_window->insertAction(DesignerWindow::ObjectKind::MasterData)->trigger();
    m_window->scene()->select(view(report, "MasterData1"));
    QVERIFY(m_window->insertField(QStringLiteral("[Items.\"品名\"]")));
    m_window->scene()->select(view(report, "MasterData1"));
    m_window->insertAction(DesignerWindow::ObjectKind::BarCode)->trigger();
    m_window->insertAction(DesignerWindow::ObjectKind::Line)->trigger();
    m_window->insertAction(DesignerWindow::ObjectKind::Shape)->trigger();

    TfrxReport saved;
    saved.DataSets().Add(m_items.get());
    QString error;
    QVERIFY2(saved.LoadFromData(report.SaveToData(), &error), qPrintable(error));
    ReportEngine engine(saved);
    QTemporaryDir dir;
    QStringList files;
    QVERIFY2(engine.exportPng(dir.filePath(QStringLiteral("label.png")), 96, &files),
             qPrintable(engine.errorString()));
    QCOMPARE(files.size(), 2); // one label per record
    const QImage first(files.first());
    QCOMPARE(first.size(), QSize(qRound(Frx::mmToPx(60)), qRound(Frx::mmToPx(40))));
    QVERIFY(engine.warnings().isEmpty());
}

void TstReportDesigner::preview_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::newRow("shown") << QStringLiteral("6901234567892") << QStringLiteral("PreviewWindow")
                           << QString();
    // A barcode without data is left out; the rest of the label still shows.
    QTest::newRow("barcode without data")
        << QString() << QStringLiteral("PreviewWindow") << QString();
    // The engine names the object it cannot draw; no empty preview opens.
    QTest::newRow("barcode with ideographs")
        << QStringLiteral("条码") << QString() << QStringLiteral("BarCode1");
}

void TstReportDesigner::preview()
{
    QFETCH(QString, code);
    QFETCH(QString, window);
    QFETCH(QString, box);
    TfrxReport report;
    loadFixture(report);
    QVERIFY(m_table->Append());
    m_table->FindField(QStringLiteral("NAME"))->SetValue(QStringLiteral("苹果"));
    m_table->FindField(QStringLiteral("CODE"))->SetValue(code);
    QVERIFY(m_table->Post());
    openWindow(report);
    QString opened;
    // A timer of this test only: when no window opens it must not fire in a later one.
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(w->metaObject()->className());
            w->close();
        }
    });
    closer.start(0);
    m_window->preview();
    QCOMPARE(opened, window);
    QCOMPARE(m_boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QVERIFY2(m_boxes.first().contains(box), qPrintable(m_boxes.first()));
    // Looking is no change.
    QVERIFY(!m_window->document().isModified());
}

void TstReportDesigner::saveCommands_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<bool>("hookResult");
    QTest::addColumn<QString>("hookError");
    QTest::addColumn<QString>("status");
    const QString saved = QStringLiteral("已保存");
    QTest::newRow("save") << false << true << QString() << saved;
    QTest::newRow("save as") << true << true << QString()
                             << QStringLiteral("已另存为本地文件（尚未保存到业务服务器）");
    QTest::newRow("save as cancelled") << true << false << QString() << QString();
    QTest::newRow("save refused") << false << false << QStringLiteral("报表保存失败! 格式太长")
                                  << QStringLiteral("报表保存失败! 格式太长");
    // A hook that counts the report as saved but leaves a note: the status shows the note.
    QTest::newRow("saved with a note") << false << true << QStringLiteral("报表保存失败! busy")
                                       << QStringLiteral("报表保存失败! busy");
}

void TstReportDesigner::saveCommands()
{
    QFETCH(bool, saveAs);
    QFETCH(bool, hookResult);
    QFETCH(QString, hookError);
    QFETCH(QString, status);
    TfrxReport report;
    loadFixture(report);
    TfrxReport* seen = nullptr;
    m_designer.SetOnSaveReport([&](TfrxReport* r, bool as, QString* error) {
        seen = r;
        m_hookCalls << as;
        *error = hookError;
        return hookResult;
    });
    openWindow(report);
    m_window->scene()->select(view(report, "Memo1"));
    QTest::keyClick(m_window->pageView(), Qt::Key_Right);
    QVERIFY(m_window->document().isModified());
    (saveAs ? m_window->saveAsAction() : m_window->saveAction())->trigger();
    QCOMPARE(m_hookCalls, QList<bool>{saveAs});
    QCOMPARE(seen, &report);
    // Only the server's copy clears the title's mark; Save As clears the local one.
    QCOMPARE(m_window->document().isModified(), saveAs || !hookResult);
    QCOMPARE(m_window->isWindowModified(), saveAs || !hookResult);
    QCOMPARE(m_window->marks().unsavedLocally(), !(saveAs && hookResult));
    QCOMPARE(m_window->savedOnce(), hookResult);
    QCOMPARE(m_window->statusBar()->currentMessage(), status);
    // Saving does not rewrite history: undo still goes back.
    m_window->undoAction()->trigger();
    QCOMPARE(view(report, "Memo1")->left(), 10.0);
}

void TstReportDesigner::closeWithChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("hookResult");
    QTest::addColumn<int>("hookCalls");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("closed");
    QTest::newRow("保存, saved") << int(MsgResult::IDYES) << true << 1 << 1 << true;
    // The failed upload's box follows the question; the window stays with the change.
    QTest::newRow("保存, upload failed") << int(MsgResult::IDYES) << false << 1 << 2 << false;
    QTest::newRow("不保存") << int(MsgResult::IDNO) << true << 0 << 1 << true;
    QTest::newRow("取消") << int(MsgResult::IDCANCEL) << true << 0 << 1 << false;
}

void TstReportDesigner::closeWithChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, hookResult);
    QFETCH(int, hookCalls);
    QFETCH(int, boxes);
    QFETCH(bool, closed);
    m_answer = answer;
    m_hookResult = hookResult;
    QList<QStringList> buttons;
    TUAppUi::SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        m_boxes << r.text;
        buttons << r.buttonTexts;
        return r.buttonTexts.value(0) == QStringLiteral("重试") ? int(MsgResult::IDCANCEL)
                                                                : m_answer;
    });
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->insertAction(DesignerWindow::ObjectKind::Memo)->trigger();
    m_window->closeAction()->trigger();
    QCOMPARE(m_boxes.size(), boxes);
    QCOMPARE(m_boxes.first(), QStringLiteral("报表已修改，是否保存？"));
    QCOMPARE(buttons.first(), (QStringList{QStringLiteral("保存"), QStringLiteral("不保存"),
                                           QStringLiteral("取消")}));
    QCOMPARE(m_hookCalls.size(), hookCalls);
    if (hookCalls)
        QCOMPARE(m_hookCalls.first(), false);
    QCOMPARE(!m_window->isVisible(), closed);
    if (!closed) {
        QVERIFY(m_window->document().isModified());
        QVERIFY(report.FindObject(QStringLiteral("Memo2")));
    }
}

void TstReportDesigner::reopenAfterClosing_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("way");
    for (const QString& window : {QStringLiteral("designer"), QStringLiteral("preview")}) {
        for (const QString& way :
             {QStringLiteral("escape"), QStringLiteral("close button"),
              QStringLiteral("window close"), QStringLiteral("save and close")}) {
            if (window == QLatin1String("preview") && way == QLatin1String("save and close"))
                continue; // the preview saves nothing
            QTest::newRow(qPrintable(window + QStringLiteral(", ") + way)) << window << way;
        }
    }
}

void TstReportDesigner::reopenAfterClosing()
{
    QFETCH(QString, window);
    QFETCH(QString, way);
    TfrxReport report;
    loadFixture(report);
    QVERIFY(m_table->Append());
    m_table->FindField(QStringLiteral("CODE"))->SetValue(QStringLiteral("6901234567892"));
    QVERIFY(m_table->Post());

    // Each opening runs until the action closes the window; the window must have been on
    // screen and modal when the action came.
    const auto open = [&](const QString& which, const std::function<void(QWidget*)>& action) {
        QString seen;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || !seen.isEmpty())
                return;
            seen = QString::fromLatin1(w->metaObject()->className());
            action(w);
        });
        closer.start();
        if (which == QLatin1String("designer")) {
            m_designer.DesignReport(report);
        } else {
            ReportEngine engine(report);
            ReportPrinter(engine).ShowReport();
        }
        return seen;
    };
    const auto closeWay = [&](QWidget* w) {
        if (way == QLatin1String("escape")) {
            // Pressed and still held: the key is not released while the next windows open.
            QTest::keyPress(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
            // Escape never closes the designer; its close button does.
            if (qobject_cast<DesignerWindow*>(w)) {
                QVERIFY(w->isVisible());
                w->close();
            }
        } else if (way == QLatin1String("close button")) {
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                if (b->text() == QStringLiteral("关闭")) {
                    b->click();
                    return;
                }
            }
            QFAIL("no close button");
        } else if (way == QLatin1String("window close")) {
            w->close();
        } else {
            auto* designer = qobject_cast<DesignerWindow*>(w);
            QVERIFY(designer);
            designer->insertAction(DesignerWindow::ObjectKind::Memo)->trigger();
            w->close(); // answered "yes, save"
        }
    };
    const QString expected = window == QLatin1String("designer") ? QStringLiteral("DesignerWindow")
                                                                 : QStringLiteral("PreviewWindow");
    QCOMPARE(open(window, closeWay), expected);
    QVERIFY(!QApplication::activeModalWidget());
    if (way == QLatin1String("save and close"))
        QCOMPARE(m_hookCalls, QList<bool>{false});

    // Both windows open again, and so does any other modal window. A held Escape key keeps
    // repeating; its repeats must not close the windows that open next.
    QStringList stayedOpen;
    const auto repeatThenClose = [&](QWidget* w) {
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        // Repeats marked as such, and as X11 sends them without detectable repeat: a release
        // and a press with the same time stamp.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(target, &repeat);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        release.setTimestamp(4242);
        press.setTimestamp(4242);
        QApplication::sendEvent(target, &release);
        QApplication::sendEvent(target, &press);
        if (w->isVisible())
            stayedOpen << QString::fromLatin1(w->metaObject()->className());
        w->close();
    };
    QCOMPARE(open(window, repeatThenClose), expected);
    QCOMPARE(open(QStringLiteral("preview"), repeatThenClose), QStringLiteral("PreviewWindow"));
    QCOMPARE(open(QStringLiteral("designer"), repeatThenClose), QStringLiteral("DesignerWindow"));
    QCOMPARE(stayedOpen, (QStringList{expected, QStringLiteral("PreviewWindow"),
                                      QStringLiteral("DesignerWindow")}));
}

void TstReportDesigner::loadKinds(TfrxReport& report)
{
    report.DataSets().Add(m_items.get());
    QString error;
    QVERIFY2(report.LoadFromFile(KindsFixture, &error), qPrintable(error));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QBuffer png;
    QVERIFY(png.open(QIODevice::ReadWrite));
    QVERIFY(image.save(&png, "PNG"));
    QVERIFY(png.seek(0));
    auto* picture = dynamic_cast<TfrxPictureView*>(view(report, "Picture1"));
    QVERIFY(picture && picture->LoadPictureFromStream(png));
    QVERIFY(m_table->Append());
    m_table->FindField(QStringLiteral("CODE"))->SetValue(QStringLiteral("12345678"));
    QVERIFY(m_table->Post());
}

QRect TstReportDesigner::inkOnScreen(ViewItem* item)
{
    QGraphicsView* pageView = m_window->pageView();
    pageView->ensureVisible(item->sceneBoundingRect(), 20, 20);
    const QImage with = pageView->viewport()->grab().toImage();
    item->setVisible(false);
    const QImage without = pageView->viewport()->grab().toImage();
    item->setVisible(true);
    return difference(with, without);
}

void TstReportDesigner::clickAtVisibleEdge_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<double>("zoom");
    for (const char* name : {"Memo1", "BarCode1", "QR1", "Picture1", "Line1", "Shape1"}) {
        for (double zoom : {1.0, 2.0}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 at %2%").arg(name).arg(zoom * 100)))
                << QString::fromLatin1(name) << zoom;
        }
    }
}

void TstReportDesigner::clickAtVisibleEdge()
{
    QFETCH(QString, object);
    QFETCH(double, zoom);
    TfrxReport report;
    loadKinds(report);
    openWindow(report);
    m_window->setZoom(zoom);
    TfrxView* target = dynamic_cast<TfrxView*>(report.FindObject(object));
    ViewItem* item = m_window->scene()->itemFor(target);
    QVERIFY(item);
    const QRect ink = inkOnScreen(item);
    QVERIFY(!ink.isEmpty());

    DesignerScene* scene = m_window->scene();
    const auto clickSelects = [&](QPoint p) {
        scene->clearSelection();
        QTest::mouseClick(m_window->pageView()->viewport(), Qt::LeftButton, {}, p);
        return scene->selectedViews().contains(target);
    };
    // One pixel inside each visible edge (a line one pixel thick is its own inside), and two
    // pixels beyond it.
    const int inX = qMin(1, (ink.width() - 1) / 2);
    const int inY = qMin(1, (ink.height() - 1) / 2);
    const QPoint mid = ink.center();
    const struct
    {
        const char* edge;
        QPoint inside;
        QPoint outside;
    } edges[] = {
        {"left", {ink.left() + inX, mid.y()}, {ink.left() - 2, mid.y()}},
        {"right", {ink.right() - inX, mid.y()}, {ink.right() + 2, mid.y()}},
        {"top", {mid.x(), ink.top() + inY}, {mid.x(), ink.top() - 2}},
        {"bottom", {mid.x(), ink.bottom() - inY}, {mid.x(), ink.bottom() + 2}},
    };
    for (const auto& e : edges) {
        QVERIFY2(clickSelects(e.inside), e.edge);
        QVERIFY2(!clickSelects(e.outside), e.edge);
    }
}

void TstReportDesigner::barcodeWidthAsPrinted()
{
    TfrxReport report;
    loadKinds(report);
    // Printed at 96 dpi: the bars the engine draws for the same data.
    ReportEngine engine(report);
    QVERIFY2(engine.PrepareReport(), qPrintable(engine.errorString()));
    QCOMPARE(engine.preparedPages().size(), size_t(1));
    const PreparedPage& page = engine.preparedPages().front();
    const auto printed = std::find_if(page.objects.begin(), page.objects.end(),
                                      [](const PreparedObject& o) { return o.name == "BarCode1"; });
    QVERIFY(printed != page.objects.end());
    QImage paper(qCeil(Frx::mmToPx(page.paperSize.width())),
                 qCeil(Frx::mmToPx(page.paperSize.height())), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QImage blank = paper;
    {
        QPainter painter(&paper);
        PagePainter::paintObject(painter, *printed);
    }
    const QRect printedInk = difference(paper, blank);

    openWindow(report); // true size
    const QRect designedInk = inkOnScreen(m_window->scene()->itemFor(view(report, "BarCode1")));
    QVERIFY2(qAbs(designedInk.width() - printedInk.width()) <= 1,
             qPrintable(QStringLiteral("designer %1 px, print %2 px")
                            .arg(designedInk.width())
                            .arg(printedInk.width())));
    QVERIFY(printedInk.width() < 150); // the symbol's own width, not its 200 px box
    QVERIFY(qAbs(designedInk.height() - printedInk.height()) <= 1);
}

void TstReportDesigner::escapeNeverCloses_data()
{
    QTest::addColumn<QString>("editor");
    for (const char* editor : {"name", "left", "text", "font", "paper width", "page view"})
        QTest::newRow(editor) << QString::fromLatin1(editor);
}

void TstReportDesigner::escapeNeverCloses()
{
    QFETCH(QString, editor);
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    // Unsaved work that a close would ask about.
    m_window->insertAction(DesignerWindow::ObjectKind::Line)->trigger();
    PropertyPanel* panel = m_window->propertyPanel();
    QWidget* target = m_window->pageView();
    if (editor == QLatin1String("paper width")) {
        m_window->scene()->clearSelection();
        target = m_window->pagePanel()->paperWidthEdit();
    } else if (editor != QLatin1String("page view")) {
        m_window->scene()->select(view(report, "Memo1"));
        if (editor == QLatin1String("name"))
            target = panel->nameEdit();
        else if (editor == QLatin1String("left"))
            target = panel->leftEdit();
        else if (editor == QLatin1String("text"))
            target = panel->textEdit();
        else
            target = panel->fontNameEdit();
    }
    target->setFocus();
    QTest::keyClicks(target, QStringLiteral("9"));
    QTest::keyClick(target, Qt::Key_Escape);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(m_window->isVisible());
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('|')));
    // The edit ended without taking the typed text.
    QCOMPARE(static_cast<TfrxMemoView*>(view(report, "Memo1"))->memoText(),
             QStringLiteral("[Items.\"品名\"]"));
    QCOMPARE(view(report, "Memo1")->name(), QStringLiteral("Memo1"));
    QCOMPARE(report.Pages().first()->paperWidth(), 60.0);
    QVERIFY(m_window->document().isModified());
}

void TstReportDesigner::failedUploadKeepsWork_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QList<bool>>("hookCalls");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("recoveryKept");
    // The first upload fails; a retry gets through.
    QTest::newRow("重试") << int(MsgResult::IDYES) << QList<bool>{false, false} << false << false;
    QTest::newRow("保存本地副本") << int(MsgResult::IDNO) << QList<bool>{false, true} << true
                                  << true;
    QTest::newRow("取消") << int(MsgResult::IDCANCEL) << QList<bool>{false} << true << true;
}

void TstReportDesigner::failedUploadKeepsWork()
{
    QFETCH(int, choice);
    QFETCH(QList<bool>, hookCalls);
    QFETCH(bool, modified);
    QFETCH(bool, recoveryKept);
    QTemporaryDir folder;
    m_designer.RecoveryFolder = folder.path();
    m_designer.RecoveryKey = QStringLiteral("http://127.0.0.1:1/system/executeplugin\nL-1");
    int uploads = 0;
    m_designer.SetOnSaveReport([&](TfrxReport*, bool saveAs, QString* error) {
        m_hookCalls << saveAs;
        if (saveAs)
            return true;
        if (uploads++ == 0) {
            *error = QStringLiteral("报表保存失败! 无法连接业务服务器（服务器没有运行或地址有误）");
            return false;
        }
        return true;
    });
    m_uploadAnswer = choice;
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->insertAction(DesignerWindow::ObjectKind::Memo)->trigger();
    const bool saved = m_window->save();
    QCOMPARE(saved, !modified);
    QCOMPARE(m_hookCalls, hookCalls);
    // The box says why, in Chinese, and what can be done.
    QVERIFY(!m_boxes.isEmpty());
    QVERIFY2(m_boxes.first().contains(QStringLiteral("无法连接业务服务器")),
             qPrintable(m_boxes.first()));
    QVERIFY(m_boxes.first().contains(QStringLiteral("修改仍在设计器中")));
    QCOMPARE(m_window->document().isModified(), modified);
    QCOMPARE(m_window->isWindowModified(), modified);
    QVERIFY(report.FindObject(QStringLiteral("Memo2")));
    if (modified) {
        QVERIFY2(m_window->statusBar()->currentMessage().contains(QStringLiteral("无法连接")) ||
                     choice == MsgResult::IDNO,
                 qPrintable(m_window->statusBar()->currentMessage()));
    }
    QCOMPARE(m_window->recovery().exists(), recoveryKept);
    if (recoveryKept) {
        TfrxReport copy;
        QByteArray bytes;
        QVERIFY(m_window->recovery().read(&bytes));
        QVERIFY(copy.LoadFromData(bytes));
        QVERIFY(copy.FindObject(QStringLiteral("Memo2")));
    }
}

void TstReportDesigner::saveAsThenCloseAsks()
{
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->insertAction(DesignerWindow::ObjectKind::Memo)->trigger();
    QVERIFY(m_window->saveAs());
    QVERIFY(!m_window->marks().unsavedLocally());
    // The server does not have it: closing still asks; 取消 keeps the window.
    m_answer = MsgResult::IDCANCEL;
    m_window->close();
    QCOMPARE(m_boxes, QStringList{QStringLiteral("报表已修改，是否保存？")});
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isWindowModified());
}

void TstReportDesigner::recoveryCopyWhileUnsaved()
{
    QTemporaryDir folder;
    m_designer.RecoveryFolder = folder.filePath(QStringLiteral("state/recovery"));
    m_designer.RecoveryKey = QStringLiteral("../../etc/passwd");
    m_designer.RecoveryIntervalMs = 200;
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    const RecoveryStore& store = m_window->recovery();
    // The key names no path: the copy stays inside its folder.
    QVERIFY(store.filePath().startsWith(m_designer.RecoveryFolder + QLatin1Char('/')));
    QVERIFY(!store.filePath().contains(QStringLiteral("..")));
    // Nothing unsaved, nothing written.
    QTest::qWait(500);
    QVERIFY(!store.exists());

    m_window->insertAction(DesignerWindow::ObjectKind::Memo)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(store.exists(), 5000);
    QByteArray bytes;
    QVERIFY(store.read(&bytes));
    TfrxReport copy;
    QVERIFY(copy.LoadFromData(bytes));
    QVERIFY(copy.FindObject(QStringLiteral("Memo2")));

    // A successful upload removes it, and nothing unsaved writes it again.
    QVERIFY(m_window->save());
    QVERIFY(!store.exists());
    QTest::qWait(500);
    QVERIFY(!store.exists());
    // The default interval is at most half a minute.
    QVERIFY(TfrxDesigner().RecoveryIntervalMs <= 30000);
}

void TstReportDesigner::recoveryAfterKill_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("serverNewer");
    QTest::addColumn<bool>("restored");
    QTest::newRow("恢复") << int(MsgResult::IDYES) << false << true;
    QTest::newRow("丢弃") << int(MsgResult::IDNO) << false << false;
    QTest::newRow("server format newer") << int(MsgResult::IDYES) << true << false;
}

void TstReportDesigner::recoveryAfterKill()
{
    QFETCH(int, answer);
    QFETCH(bool, serverNewer);
    QFETCH(bool, restored);
    QTemporaryDir folder;
    const QString key = QStringLiteral("http://127.0.0.1:8090/system/executeplugin\nproduct-cn");
    QProcess helper;
    helper.setProgram(QStringLiteral(DESIGNER_CRASH_HELPER));
    helper.setArguments({Fixture, folder.path(), key});
    helper.start();
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
    const RecoveryStore store(folder.path(), key);
    QTRY_VERIFY_WITH_TIMEOUT(store.exists(), 20000);
    // Killed with its work unsaved.
    helper.kill();
    QVERIFY(helper.waitForFinished());

    QList<QStringList> buttons;
    TUAppUi::SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        m_boxes << r.text;
        buttons << r.buttonTexts;
        return answer;
    });
    m_designer.RecoveryFolder = folder.path();
    m_designer.RecoveryKey = key;
    if (serverNewer)
        m_designer.ServerFormatChanged = QDateTime::currentDateTime().addSecs(3600);
    TfrxReport report;
    loadFixture(report);
    QCOMPARE(m_designer.OfferRecovery(report), restored);
    QCOMPARE(bool(report.FindObject(QStringLiteral("Memo2"))), restored);
    if (serverNewer) {
        QVERIFY(m_boxes.isEmpty());
        return;
    }
    const QList<QStringList> expected = {{QStringLiteral("恢复"), QStringLiteral("丢弃")}};
    QCOMPARE(buttons, expected);
    auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject(QStringLiteral("Memo2")));
    if (restored) {
        QVERIFY(memo);
        QCOMPARE(memo->memoText(), QStringLiteral("崩溃前的修改"));
        // Data sources of this run stay; the restored work is not on the server yet.
        QVERIFY(report.DataSets().Find(QStringLiteral("Items")));
        openWindow(report);
        m_window->markRestored();
        QVERIFY(m_window->isWindowModified());
        QVERIFY(store.exists()); // until an upload succeeds
    } else {
        QVERIFY(!store.exists());
    }
}

void TstReportDesigner::openLocalFile()
{
    QString chosen = KindsFixture;
    int chooserCalls = 0;
    DesignerWindow::SetOpenFileChooser([&](QWidget*) {
        ++chooserCalls;
        return chosen;
    });
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->insertAction(DesignerWindow::ObjectKind::Memo)->trigger();
    // The unsaved-changes question comes first; 取消 keeps everything.
    m_answer = MsgResult::IDCANCEL;
    QVERIFY(!m_window->openLocal());
    QCOMPARE(chooserCalls, 0);
    QVERIFY(report.FindObject(QStringLiteral("Memo2")));
    // 不保存, then the file replaces the layout.
    m_answer = MsgResult::IDNO;
    QVERIFY(m_window->openLocal());
    QCOMPARE(chooserCalls, 1);
    QVERIFY(report.FindObject(QStringLiteral("QR1")));
    QVERIFY(!report.FindObject(QStringLiteral("Memo2")));
    QVERIFY(m_window->isWindowModified()); // not on the server
    QVERIFY(!m_window->marks().unsavedLocally());
    // An unreadable file says why and keeps the layout.
    QTemporaryDir dir;
    chosen = dir.filePath(QStringLiteral("broken.fr3"));
    QFile broken(chosen);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<TfrxReport><unclosed");
    broken.close();
    m_boxes.clear();
    QVERIFY(!m_window->openLocal());
    QVERIFY(report.FindObject(QStringLiteral("QR1")));
    QCOMPARE(m_boxes.size(), 2); // the question, then the reason
    QVERIFY2(m_boxes.last().startsWith(QStringLiteral("无法打开报表文件")),
             qPrintable(m_boxes.last()));
    // Undo brings the layout from before the opening back.
    m_window->undoAction()->trigger();
    QVERIFY(report.FindObject(QStringLiteral("Memo2")));
}

void TstReportDesigner::usualKeys()
{
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    QWidget* view = m_window->pageView();
    view->setFocus();
    m_window->insertAction(DesignerWindow::ObjectKind::Memo)->trigger();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!report.FindObject(QStringLiteral("Memo2")));
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(report.FindObject(QStringLiteral("Memo2")));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_hookCalls, QList<bool>{false});
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_hookCalls, (QList<bool>{false, true}));
    int opened = 0;
    DesignerWindow::SetOpenFileChooser([&](QWidget*) {
        ++opened;
        return QString();
    });
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(opened, 1);
    m_window->insertAction(DesignerWindow::ObjectKind::Line)->trigger();
    m_answer = MsgResult::IDCANCEL;
    QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(m_boxes, QStringList{QStringLiteral("报表已修改，是否保存？")});
    QVERIFY(m_window->isVisible());
}

void TstReportDesigner::panelSpeaksLabels()
{
    TfrxReport report;
    loadKinds(report);
    openWindow(report);
    PropertyPanel* panel = m_window->propertyPanel();
    const QList<QPair<const char*, QString>> kinds = {
        {"Memo1", QStringLiteral("文本")},          {"BarCode1", QStringLiteral("条码")},
        {"QR1", QStringLiteral("二维码")},          {"Picture1", QStringLiteral("图片")},
        {"Line1", QStringLiteral("线条")},          {"Shape1", QStringLiteral("图形")},
        {"MasterData1", QStringLiteral("主数据带")}};
    for (const auto& [name, kind] : kinds) {
        m_window->scene()->select(view(report, name));
        QCOMPARE(panel->kindLabel()->text(), kind);
    }
    // Font sizes in points: 13 pixels show as 10 pt, and 12 pt store 16 pixels.
    m_window->scene()->select(view(report, "Memo1"));
    QSpinBox* size = panel->fontSizeEdit();
    QCOMPARE(size->suffix(), QStringLiteral(" pt"));
    Frx::Font f = view(report, "Memo1")->font();
    QCOMPARE(size->value(), qRound(f.pixelSize() * 72 / 96));
    size->setValue(12);
    QCOMPARE(view(report, "Memo1")->font().height, -16);
    QCOMPARE(panel->widthEdit()->suffix(), QStringLiteral(" mm"));
}

void TstReportDesigner::barcodeCommands()
{
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    // 二维码 starts as a QR code; 条码 asks for the kind.
    m_window->insertQrAction()->trigger();
    TfrxView* qr = m_window->scene()->selectedView();
    QVERIFY(qr && qr->kind() == Frx::Kind::Barcode2D);
    QCOMPARE(qr->prop(QStringLiteral("BarType")), QStringLiteral("bcCodeQR"));
    QString asked;
    BarcodeTypeChooser::SetAnswerer([&](const QString& current) {
        asked = current;
        return QStringLiteral("bcCodeEAN13");
    });
    m_window->insertAction(DesignerWindow::ObjectKind::BarCode)->trigger();
    TfrxView* ean = m_window->scene()->selectedView();
    QVERIFY(ean && ean->kind() == Frx::Kind::BarCode);
    QCOMPARE(ean->prop(QStringLiteral("BarType")), QStringLiteral("bcCodeEAN13"));
    QCOMPARE(asked, QStringLiteral("bcCode128"));

    // The panel's barcode settings: readable text, check digit, module width, rotation.
    BarcodeEditor* editor = m_window->propertyPanel()->barcodeEditor();
    QVERIFY(editor->isVisibleTo(m_window->propertyPanel()));
    QCOMPARE(editor->typeButton()->text(), QStringLiteral("EAN-13 商品条码"));
    editor->showTextEdit()->setChecked(false);
    QVERIFY(!ean->boolProp(QStringLiteral("ShowText"), true));
    editor->checkDigitEdit()->setChecked(true);
    QVERIFY(ean->boolProp(QStringLiteral("CalcCheckSum")));
    editor->zoomEdit()->setValue(2);
    QCOMPARE(ean->floatProp(QStringLiteral("Zoom")), 2.0);
    editor->rotationEdit()->setCurrentIndex(1);
    emit editor->rotationEdit()->activated(1);
    QCOMPARE(ean->intProp(QStringLiteral("Rotation")), 90);

    // Data the kind cannot encode: the status bar says so in Chinese.
    m_window->propertyPanel()->textEdit()->setPlainText(QStringLiteral("ABC"));
    ean->setProp(QStringLiteral("Text"), QStringLiteral("ABC"));
    m_window->scene()->clearSelection();
    m_window->scene()->select(ean);
    QVERIFY2(m_window->statusBar()->currentMessage().startsWith(QStringLiteral("条码无法生成：")),
             qPrintable(m_window->statusBar()->currentMessage()));
    // A 1D kind does not turn into a 2D one in place.
    BarcodeTypeChooser::SetAnswerer([](const QString&) { return QStringLiteral("bcCodeQR"); });
    editor->typeButton()->click();
    QCOMPARE(ean->prop(QStringLiteral("BarType")), QStringLiteral("bcCodeEAN13"));
    QCOMPARE(m_boxes.size(), 1);
}

void TstReportDesigner::fieldIntoText()
{
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->scene()->select(view(report, "Title"));
    PropertyPanel* panel = m_window->propertyPanel();
    ExpressionEditor::SetAnswerer([](bool picker, const QString& text) -> std::optional<QString> {
        if (picker)
            return QStringLiteral("[Shop]");
        return text + QStringLiteral(" [Date]");
    });
    // The picker puts the variable at the cursor.
    QTextCursor cursor = panel->textEdit()->textCursor();
    cursor.setPosition(0);
    panel->textEdit()->setTextCursor(cursor);
    panel->insertFieldButton()->click();
    auto* title = static_cast<TfrxMemoView*>(view(report, "Title"));
    QCOMPARE(title->memoText(), QStringLiteral("[Shop]标签"));
    panel->expressionButton()->click();
    QCOMPARE(title->memoText(), QStringLiteral("[Shop]标签 [Date]"));

    // The editor lists sources with their fields, variables and functions.
    ExpressionEditor editor(report, QString(), false);
    QStringList tops;
    for (int i = 0; i < editor.tree()->topLevelItemCount(); ++i)
        tops << editor.tree()->topLevelItem(i)->text(0);
    QCOMPARE(tops, (QStringList{QStringLiteral("数据源"), QStringLiteral("变量"),
                                QStringLiteral("函数")}));
    QTreeWidgetItem* field = editor.tree()->topLevelItem(0)->child(0)->child(0);
    editor.tree()->setCurrentItem(field);
    QCOMPARE(editor.chosenExpression(), QStringLiteral("[Items.\"品名\"]"));

    // A field dropped onto a text joins it instead of making a new one.
    ViewItem* item = m_window->scene()->itemFor(view(report, "Title"));
    const QPointF onTitle = item->sceneBoundingRect().center();
    const int objects = report.AllViews().size();
    QMimeData data;
    data.setText(QStringLiteral("[Items.\"Code\"]"));
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setScenePos(onTitle);
    drop.setMimeData(&data);
    drop.setProposedAction(Qt::CopyAction);
    QApplication::sendEvent(m_window->scene(), &drop);
    QCOMPARE(report.AllViews().size(), objects);
    QVERIFY2(title->memoText().contains(QStringLiteral("[Items.\"Code\"]")),
             qPrintable(title->memoText()));
}

void TstReportDesigner::displayFormats_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("example");
    QTest::newRow("two decimals") << QStringLiteral("数字：两位小数") << QStringLiteral("1234.50");
    QTest::newRow("currency") << QStringLiteral("货币：¥ 两位小数") << QStringLiteral("¥1,234.50");
    QTest::newRow("date") << QStringLiteral("日期：2024年3月5日") << QStringLiteral("2024年3月5日");
    QTest::newRow("date and time")
        << QStringLiteral("日期时间：2024-03-05 14:30") << QStringLiteral("2024-03-05 14:30");
}

void TstReportDesigner::displayFormats()
{
    QFETCH(QString, preset);
    QFETCH(QString, example);
    TfrxReport report;
    loadFixture(report);
    openWindow(report);
    m_window->scene()->select(view(report, "Memo1"));
    DisplayFormatEditor* editor = m_window->propertyPanel()->formatEditor();
    QVERIFY(editor->isVisibleTo(m_window->propertyPanel()));
    const int index = editor->presetEdit()->findText(preset);
    QVERIFY(index >= 0);
    editor->presetEdit()->setCurrentIndex(index);
    emit editor->presetEdit()->activated(index);
    QCOMPARE(editor->exampleLabel()->text(), example);
    const Frx::DisplayFormat stored =
        static_cast<TfrxMemoView*>(view(report, "Memo1"))->displayFormat();
    QCOMPARE(stored.formatStr, DisplayFormatEditor::presets().at(index).format.formatStr);
    // One step back: no format again.
    m_window->undoAction()->trigger();
    QVERIFY(!static_cast<TfrxMemoView*>(view(report, "Memo1"))->displayFormat().isSet);
}

void TstReportDesigner::sampleData()
{
    TfrxReport report;
    loadFixture(report);
    for (const QString& name :
         {QStringLiteral("苹果"),
          QStringLiteral("一个名字长得在这个标签的文本框里怎么也放不下的商品")}) {
        QVERIFY(m_table->Append());
        m_table->FindField(QStringLiteral("NAME"))->SetValue(name);
        m_table->FindField(QStringLiteral("CODE"))->SetValue(QStringLiteral("6901234567892"));
        QVERIFY(m_table->Post());
    }
    openWindow(report);
    SampleView* sample = m_window->sampleView();
    QVERIFY(!sample->isVisible());
    m_window->sampleAction()->trigger();
    QVERIFY(sample->isVisible());
    QVERIFY(!m_window->pageView()->isVisible());
    // The rulers go with the design view: the sample takes the whole place.
    for (const Ruler* ruler : m_window->findChildren<Ruler*>())
        QVERIFY(!ruler->isVisible());
    QVERIFY2(!sample->image().isNull(), qPrintable(sample->problem()));
    QCOMPARE(sample->overflowCount(), 0);
    const QImage first = sample->image();
    // The second record's name does not fit its box: it is marked.
    sample->recordEdit()->setValue(2);
    QVERIFY(!sample->image().isNull());
    QCOMPARE(sample->overflowCount(), 1);
    QVERIFY(sample->image() != first);
    // Past the last record the view says how many there are.
    sample->recordEdit()->setValue(5);
    QVERIFY(sample->image().isNull());
    QVERIFY2(sample->problem().contains(QStringLiteral("2")), qPrintable(sample->problem()));
    // One click back to the expressions; looking changed nothing.
    m_window->sampleAction()->trigger();
    QVERIFY(m_window->pageView()->isVisible());
    QVERIFY(!m_window->document().isModified());
}

QTEST_MAIN(TstReportDesigner)
#include "tst_report_designer.moc"
