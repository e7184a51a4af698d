#include "report/designer/DesignerWindow.h"

#include "common/ui/TUAppUi.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxLineView.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/core/TfrxShapeView.h"
#include "report/designer/BarcodeKinds.h"
#include "report/designer/BarcodeTypeChooser.h"
#include "report/designer/DataTree.h"
#include "report/designer/DesignerClipboard.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/LabelSetupDialog.h"
#include "report/designer/LayoutActions.h"
#include "report/designer/ObjectListPanel.h"
#include "report/designer/ObjectLock.h"
#include "report/designer/PagePanel.h"
#include "report/designer/PropertyPanel.h"
#include "report/designer/Rulers.h"
#include "report/designer/SampleView.h"
#include "report/designer/SaveMarks.h"
#include "report/designer/TfrxDesigner.h"
#include "report/designer/ViewItem.h"
#include "report/designer/ViewMemory.h"
#include "report/designer/ViewPainter.h"
#include "report/print/ReportPrinter.h"
#include "report/render/ReportEngine.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
DesignerWindow::FileChooser pictureFileChooser;
DesignerWindow::FileChooser openFileChooser;

const QString ChangedQuestion = QStringLiteral("报表已修改，是否保存？");

// New objects at the default place step aside from earlier ones instead of hiding them.
QPointF freeDefaultPlace(const TfrxComponent& container, QPointF pos)
{
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& child : container.children()) {
            auto* v = dynamic_cast<const TfrxView*>(child.get());
            if (v && v->rect().topLeft() == pos) {
                pos += QPointF(8, 8);
                taken = true;
                break;
            }
        }
    }
    return pos;
}
} // namespace

void DesignerWindow::SetPictureFileChooser(FileChooser chooser)
{
    pictureFileChooser = std::move(chooser);
}

void DesignerWindow::SetOpenFileChooser(FileChooser chooser)
{
    openFileChooser = std::move(chooser);
}

DesignerWindow::DesignerWindow(TfrxReport& report, const TfrxDesigner& designer, QWidget* parent)
    : QDialog(parent), m_designer(designer)
{
    setWindowTitle(designer.Caption.isEmpty()
                       ? QStringLiteral("报表设计器[*]")
                       : QStringLiteral("报表设计器 — %1[*]").arg(designer.Caption));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setLayoutDirection(designer.RTLLanguage ? Qt::RightToLeft : Qt::LeftToRight);
    // Wide enough for every toolbar command without the overflow button on common screens.
    resize(1240, 750);
    m_document = new DesignerDocument(report, this);
    m_scene = new DesignerScene(*m_document, this);
    m_view = new QGraphicsView(m_scene, this);
    m_marks = new SaveMarks(*m_document, this);
    m_recovery = designer.Recovery();

    auto* toolbar = new QToolBar(this);
    auto* arrangeBar = new QToolBar(this);
    auto* viewBar = new QToolBar(this);
    m_open = toolbar->addAction(QStringLiteral("打开"), this, &DesignerWindow::openLocal);
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_save = toolbar->addAction(QStringLiteral("保存"), this, &DesignerWindow::save);
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveAs = toolbar->addAction(QStringLiteral("另存为"), this, &DesignerWindow::saveAs);
    m_saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_pageSetup =
        toolbar->addAction(QStringLiteral("标签设置"), this, &DesignerWindow::editPageSetup);
    toolbar->addSeparator();
    m_undo = toolbar->addAction(QStringLiteral("撤销"), m_document, &DesignerDocument::undo);
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redo = toolbar->addAction(QStringLiteral("重做"), m_document, &DesignerDocument::redo);
    m_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    toolbar->addSeparator();
    m_layout = new LayoutActions(*this, *toolbar, *arrangeBar, *viewBar);
    // The drawing tools above put objects at the pointer; these put one at the next free
    // place of the selection's band, for the keyboard.
    const QString names[5] = {QStringLiteral("文本"), QStringLiteral("条码"),
                              QStringLiteral("线条"), QStringLiteral("图形"),
                              QStringLiteral("数据带")};
    auto* insertMenu = new QMenu(this);
    for (int i = 0; i < 5; ++i) {
        m_insert[i] =
            insertMenu->addAction(names[i], this, [this, i] { insertObject(ObjectKind(i)); });
    }
    toolbar->addAction(m_insert[int(ObjectKind::MasterData)]);
    auto* insertButton = new QToolButton(toolbar);
    insertButton->setText(QStringLiteral("插入"));
    insertButton->setMenu(insertMenu);
    insertButton->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(insertButton);
    // The barcode command asks for the kind; 二维码 starts as a QR code.
    disconnect(m_insert[int(ObjectKind::BarCode)], &QAction::triggered, nullptr, nullptr);
    connect(m_insert[int(ObjectKind::BarCode)], &QAction::triggered, this, [this] {
        const QString barType = BarcodeTypeChooser::choose(this, QStringLiteral("bcCode128"));
        if (!barType.isEmpty())
            insertBarcode(barType);
    });
    m_insertQr = new QAction(QStringLiteral("二维码"), this);
    toolbar->insertAction(m_insert[int(ObjectKind::Line)], m_insertQr);
    connect(m_insertQr, &QAction::triggered, this,
            [this] { insertBarcode(QStringLiteral("bcCodeQR")); });
    m_insertPicture = toolbar->addAction(QStringLiteral("图片"), this, [this] {
        const QString fileName = pictureFileChooser
                                     ? pictureFileChooser(this)
                                     : QFileDialog::getOpenFileName(
                                           this, QStringLiteral("插入图片"), QString(),
                                           QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (!fileName.isEmpty())
            insertPicture(fileName);
    });
    m_delete = toolbar->addAction(QStringLiteral("删除"), this, &DesignerWindow::deleteSelection);
    m_copy = toolbar->addAction(QStringLiteral("复制"), this, &DesignerWindow::copySelection);
    m_copy->setShortcut(QKeySequence::Copy);
    m_paste = toolbar->addAction(QStringLiteral("粘贴"), this, &DesignerWindow::paste);
    m_paste->setShortcut(QKeySequence::Paste);
    toolbar->addSeparator();
    m_preview = toolbar->addAction(QStringLiteral("预览"), this, &DesignerWindow::preview);
    // The zoom sits with the other ways of seeing the label, and offers fitting too.
    m_zoom = new QComboBox(viewBar);
    for (int percent : {50, 100, 150, 200, 300, 400})
        m_zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    m_zoom->addItem(QStringLiteral("适合窗口"), 0.0);
    m_zoom->setToolTip(QStringLiteral("缩放（Ctrl+滚轮）"));
    viewBar->addWidget(m_zoom);
    connect(m_zoom, &QComboBox::activated, this, [this](int index) {
        const double factor = m_zoom->itemData(index).toDouble();
        if (factor > 0)
            setZoom(factor);
        else
            m_layout->zoomToFit();
    });
    toolbar->addSeparator();
    // Closing asks about unsaved changes, as the window's own button does.
    m_close = toolbar->addAction(QStringLiteral("关闭"), this, &QWidget::close);
    m_close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    m_tree = new DataTree(this);
    m_tree->fill(report);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setAcceptDrops(true);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_pageTabs = new QTabBar(this);
    auto* center = new QWidget(this);
    auto* centerLayout = new QVBoxLayout(center);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    centerLayout->addWidget(m_pageTabs);
    auto* ruled = new QWidget(center);
    auto* ruledLayout = new QGridLayout(ruled);
    ruledLayout->setContentsMargins(0, 0, 0, 0);
    ruledLayout->setSpacing(0);
    m_rulers[0] = new Ruler(Qt::Horizontal, *m_view, ruled);
    m_rulers[1] = new Ruler(Qt::Vertical, *m_view, ruled);
    ruledLayout->addWidget(m_rulers[0], 0, 1);
    ruledLayout->addWidget(m_rulers[1], 1, 0);
    ruledLayout->addWidget(m_view, 1, 1);
    centerLayout->addWidget(ruled);
    connect(m_scene, &DesignerScene::pointerMoved, this, [this](const QPointF& pos) {
        for (Ruler* ruler : m_rulers)
            ruler->setPointer(pos);
    });
    // The label with the request's data, one click from the expressions.
    m_sample = new SampleView(*m_document, center);
    m_sample->hide();
    centerLayout->addWidget(m_sample);
    m_sampleToggle = new QAction(QStringLiteral("示例数据"), this);
    m_sampleToggle->setCheckable(true);
    toolbar->insertAction(m_preview, m_sampleToggle);
    connect(m_sampleToggle, &QAction::toggled, this, [this, ruled](bool on) {
        m_panel->applyPending();
        ruled->setVisible(!on); // the rulers measure the design view only
        m_sample->setVisible(on);
        if (on)
            m_sample->refresh();
    });
    m_panel = new PropertyPanel(*m_document, this);
    m_pagePanel = new PagePanel(*m_document, this);
    auto* panels = new QWidget(this);
    auto* panelsLayout = new QVBoxLayout(panels);
    panelsLayout->setContentsMargins(0, 0, 0, 0);
    panelsLayout->addWidget(m_panel);
    panelsLayout->addWidget(m_pagePanel);
    auto* panelScroll = new QScrollArea(this);
    panelScroll->setWidget(panels);
    panelScroll->setWidgetResizable(true);
    // The panels scroll up and down only: the column is as wide as their widest row.
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int panelWidth =
        qMax(m_panel->minimumSizeHint().width(), m_pagePanel->minimumSizeHint().width()) +
        panelScroll->verticalScrollBar()->sizeHint().width() + 2 * panelScroll->frameWidth();
    panelScroll->setMinimumWidth(panelWidth);

    m_objectList = new ObjectListPanel(*m_document, *m_scene, this);
    auto* left = new QSplitter(Qt::Vertical, this);
    left->addWidget(m_tree);
    left->addWidget(m_objectList);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(center);
    splitter->addWidget(panelScroll);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(2, false);
    splitter->setSizes({240, 680, panelWidth});
    ViewMemory::restore(QStringLiteral("Panels"), *splitter);
    ViewMemory::restore(QStringLiteral("LeftPanels"), *left);
    m_splitters[0] = splitter;
    m_splitters[1] = left;
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    auto* toolbars = new QWidget(this);
    auto* toolbarsLayout = new QVBoxLayout(toolbars);
    toolbarsLayout->setContentsMargins(0, 0, 0, 0);
    toolbarsLayout->setSpacing(0);
    toolbarsLayout->addWidget(toolbar);
    toolbarsLayout->addWidget(arrangeBar);
    toolbarsLayout->addWidget(viewBar);
    layout->setMenuBar(toolbars);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_status);

    connect(m_document, &DesignerDocument::modifiedChanged, this, &QWidget::setWindowModified);
    connect(m_document, &DesignerDocument::aboutToReset, this, [this] {
        m_panel->setView(nullptr);
        m_pagePanel->setPage(nullptr);
        m_scene->detach();
    });
    connect(m_document, &DesignerDocument::reset, this, &DesignerWindow::documentReset);
    connect(m_document, &DesignerDocument::changed, this,
            [this](DesignerDocument::Change kind) { documentChanged(int(kind)); });
    connect(m_document, &DesignerDocument::historyChanged, this, &DesignerWindow::updateActions);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        updatePanels();
        updateActions();
        showObjectProblem();
    });
    connect(m_scene, &DesignerScene::deleteRequested, this, &DesignerWindow::deleteSelection);
    connect(m_scene, &DesignerScene::textDropped, this,
            [this](const QString& text, const QPointF& pos) {
                // Onto a text the field joins it; elsewhere it becomes a text of its own.
                if (!dropIntoText(text, pos))
                    insertField(text, &pos);
            });
    connect(m_tree, &DataTree::fieldActivated, this,
            [this](const QString& expression) { insertField(expression); });
    connect(m_pageTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index != m_scene->pageIndex()) {
            m_panel->setView(nullptr);
            m_pagePanel->setPage(nullptr);
            m_scene->setPageIndex(index);
            updatePanels();
        }
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &DesignerWindow::updateActions);
    // Unsaved work goes to the recovery copy now and then, so a crash loses little.
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setInterval(qMax(100, designer.RecoveryIntervalMs));
    connect(m_recoveryTimer, &QTimer::timeout, this, [this] {
        if (m_marks->unsavedToServer() && m_marks->recoveryBehind())
            writeRecovery();
    });
    if (m_recovery.enabled())
        m_recoveryTimer->start();

    rebuildPageTabs();
    updatePanels();
    updateActions();
    // The zoom of the last session; else labels, being small, large enough to grab their
    // objects.
    const TfrxReportPage* page = m_scene->page();
    const double remembered = ViewMemory::zoom();
    setZoom(remembered > 0 ? remembered : (page && page->paperSizePx().width() < 400 ? 2.0 : 1.0));
}

void DesignerWindow::setZoom(double factor)
{
    m_zoomFactor = qBound(0.1, factor, 10.0);
    m_view->setTransform(QTransform::fromScale(m_zoomFactor, m_zoomFactor));
    // The paper's top-left corner, where labels begin, comes to the view's top-left when the
    // label does not fit; the band captions beside it are a scroll away.
    QScrollBar* across = m_view->horizontalScrollBar();
    QScrollBar* down = m_view->verticalScrollBar();
    across->setValue(across->minimum());
    down->setValue(down->minimum());
    const QPoint corner = m_view->mapFromScene(QPointF(-8, -8));
    across->setValue(across->value() + corner.x());
    down->setValue(down->value() + corner.y());
    const int index = m_zoom->findData(m_zoomFactor);
    if (index >= 0) {
        m_zoom->setCurrentIndex(index);
    } else {
        // Wheel and fit zooms show as they are.
        m_zoom->setCurrentIndex(-1);
        m_zoom->setPlaceholderText(QStringLiteral("%1%").arg(qRound(m_zoomFactor * 100)));
    }
}

void DesignerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The view has its real size only now: place the label in it again.
    if (!event->spontaneous() && !m_shownOnce) {
        m_shownOnce = true;
        setZoom(m_zoomFactor);
    }
}

DesignerWindow::~DesignerWindow()
{
    // The scene outlives the document among the children and reports its items' removal.
    disconnect(m_scene, nullptr, this, nullptr);
    ViewMemory::remember(m_zoomFactor, {{QStringLiteral("Panels"), m_splitters[0]},
                                        {QStringLiteral("LeftPanels"), m_splitters[1]}});
}

QAction* DesignerWindow::insertAction(ObjectKind kind) const
{
    return m_insert[int(kind)];
}

bool DesignerWindow::save()
{
    return runSave(false);
}

bool DesignerWindow::saveAs()
{
    return runSave(true);
}

bool DesignerWindow::runSave(bool saveAs)
{
    // Text typed into the panel but not yet applied belongs to what is saved.
    m_panel->applyPending();
    const TfrxDesigner::SaveReportHandler& hook = m_designer.OnSaveReport();
    if (!hook)
        return false;
    QString error;
    const bool saved = hook(&m_document->report(), saveAs, &error);
    if (saveAs) {
        // A cancelled Save As leaves neither a reason nor a change.
        if (!error.isEmpty())
            m_status->showMessage(error);
        else if (saved)
            m_status->showMessage(QStringLiteral("已另存为本地文件（尚未保存到业务服务器）"));
        else
            m_status->clearMessage();
        if (saved) {
            m_marks->savedLocally();
            m_savedOnce = true;
        }
        return saved;
    }
    if (!saved)
        return uploadFailed(error.isEmpty() ? QStringLiteral("报表保存失败！") : error);
    m_status->showMessage(error.isEmpty() ? QStringLiteral("已保存") : error);
    m_marks->uploaded();
    m_recovery.remove();
    m_savedOnce = true;
    return true;
}

bool DesignerWindow::uploadFailed(const QString& reason)
{
    m_status->showMessage(reason);
    const bool kept = writeRecovery();
    QString text = reason + QStringLiteral("\n\n修改仍在设计器中");
    text += kept ? QStringLiteral("，并已写入恢复副本。") : QStringLiteral("。");
    text += QStringLiteral("可以重试，或先保存一份本地副本。");
    // Cancel is the default: a box answered without a person must not retry for ever.
    const int answer = TUAppUi::MsgDlg(
        text, MsgFlags::MB_ICONHAND | MsgFlags::MB_YESNOCANCEL | MsgFlags::MB_DEFBUTTON3,
        {QStringLiteral("重试"), QStringLiteral("保存本地副本"), QStringLiteral("取消")});
    if (answer == MsgResult::IDYES)
        return runSave(false);
    if (answer == MsgResult::IDNO)
        runSave(true); // a local copy keeps the work but is not on the server
    return false;
}

bool DesignerWindow::writeRecovery()
{
    if (!m_recovery.enabled())
        return false;
    QString error;
    if (!m_recovery.write(m_designer.StoredFormat(m_document->report()), &error)) {
        m_status->showMessage(QStringLiteral("恢复副本写入失败：") + error);
        return false;
    }
    m_marks->recoveryWritten();
    return true;
}

void DesignerWindow::markRestored()
{
    m_marks->replacedFromElsewhere(false);
    m_tree->fill(m_document->report());
    m_status->showMessage(QStringLiteral("已恢复上次未保存的修改，请保存到业务服务器。"));
}

bool DesignerWindow::settleChanges()
{
    m_panel->applyPending();
    if (!m_document->isModified())
        return true;
    if (!m_designer.OnSaveReport()) {
        return TUAppUi::ConfirmMsgDlg(QStringLiteral("报表已修改，关闭后修改将丢失。确定关闭吗？"));
    }
    const int answer =
        TUAppUi::MsgDlg(ChangedQuestion, MsgFlags::MB_ICONQUESTION | MsgFlags::MB_YESNOCANCEL,
                        {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")});
    if (answer == MsgResult::IDYES)
        return save(); // not saved: the changes stay open for another try
    if (answer == MsgResult::IDNO) {
        m_recovery.remove(); // the user let the changes go
        return true;
    }
    return false;
}

void DesignerWindow::reject()
{
    if (settleChanges())
        QDialog::reject();
}

void DesignerWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape ends what is being edited; closing is for 关闭 and the window's button.
        endEdit();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DesignerWindow::endEdit()
{
    QWidget* focus = focusWidget();
    const bool inPanel =
        focus && (m_panel->isAncestorOf(focus) || m_pagePanel->isAncestorOf(focus));
    if (inPanel) {
        // The typed value goes; the object's own is shown again.
        m_panel->refresh();
        m_pagePanel->setPage(m_pagePanel->isVisible() ? m_scene->page() : nullptr);
        m_view->setFocus();
        return;
    }
    m_scene->clearSelection();
}

bool DesignerWindow::openLocal()
{
    if (!settleChanges())
        return false;
    const QString fileName =
        openFileChooser ? openFileChooser(this)
                        : QFileDialog::getOpenFileName(this, QStringLiteral("打开报表"), QString(),
                                                       QStringLiteral("报表文件 (*.fr3)"));
    if (fileName.isEmpty())
        return false;
    TfrxReport opened;
    QString error;
    if (!opened.LoadFromFile(fileName, &error) || opened.Pages().isEmpty()) {
        TUAppUi::ErrorMsgBox(
            QStringLiteral("无法打开报表文件 %1：%2")
                .arg(fileName, error.isEmpty() ? QStringLiteral("文件中没有页面") : error));
        return false;
    }
    m_document->replaceDefinition(opened);
    m_marks->replacedFromElsewhere(true);
    m_tree->fill(m_document->report());
    m_status->showMessage(QStringLiteral("已打开 %1（尚未保存到业务服务器）").arg(fileName));
    return true;
}

bool DesignerWindow::editPageSetup()
{
    m_panel->applyPending();
    TfrxReportPage* page = m_scene->page();
    if (!page)
        return false;
    LabelSetup setup = LabelSetup::fromPage(*page);
    if (!LabelSetupDialog::ask(this, &setup))
        return false;
    m_document->edit(DesignerDocument::Change::Structure, [&] { setup.applyTo(*page); });
    return true;
}

TfrxComponent* DesignerWindow::defaultContainer() const
{
    if (TfrxView* v = m_scene->selectedView()) {
        if (v->kind() == Frx::Kind::Band)
            return v;
        if (v->parent())
            return v->parent();
    }
    TfrxReportPage* page = m_scene->page();
    if (!page)
        return nullptr;
    const QList<TfrxBand*> bands = page->bands();
    for (TfrxBand* band : bands) {
        if (band->isDataBand())
            return band;
    }
    return bands.isEmpty() ? static_cast<TfrxComponent*>(page) : bands.first();
}

TfrxView* DesignerWindow::insertObject(ObjectKind kind, TfrxComponent* container, QPointF pos,
                                       const QString& text)
{
    const bool explicitPlace = container != nullptr;
    if (kind == ObjectKind::MasterData)
        container = m_scene->page();
    else if (!container)
        container = defaultContainer();
    if (!container)
        return nullptr;
    if (!explicitPlace)
        pos = freeDefaultPlace(*container, pos);
    std::unique_ptr<TfrxView> view;
    switch (kind) {
    case ObjectKind::MasterData:
        view = newBand(*m_scene->page());
        break;
    case ObjectKind::Memo: {
        auto memo = std::make_unique<TfrxMemoView>();
        memo->setName(m_document->uniqueName(QStringLiteral("Memo")));
        memo->setRect(QRectF(pos, QSizeF(94.49, 18.9)));
        memo->setMemoText(text);
        view = std::move(memo);
        break;
    }
    case ObjectKind::BarCode: // made as every barcode is, from its kind
        return insertBarcode(QStringLiteral("bcCode128"), container, pos);
    case ObjectKind::Line: {
        auto line = std::make_unique<TfrxLineView>();
        line->setName(m_document->uniqueName(QStringLiteral("Line")));
        line->setRect(QRectF(pos, QSizeF(100, 0)));
        line->setFrameSides(Frx::FrameTop);
        view = std::move(line);
        break;
    }
    case ObjectKind::Shape: {
        auto shape = std::make_unique<TfrxShapeView>();
        shape->setName(m_document->uniqueName(QStringLiteral("Shape")));
        shape->setRect(QRectF(pos, QSizeF(94.49, 56.69)));
        view = std::move(shape);
        break;
    }
    }
    TfrxView* added = nullptr;
    m_document->edit(DesignerDocument::Change::Structure,
                     [&] { added = static_cast<TfrxView*>(container->addChild(std::move(view))); });
    m_scene->select(added);
    return added;
}

bool DesignerWindow::dropIntoText(const QString& expression, const QPointF& scenePos)
{
    for (QGraphicsItem* item : m_scene->items(scenePos)) {
        auto* viewItem = qgraphicsitem_cast<ViewItem*>(item);
        if (!viewItem || viewItem->isBand())
            continue;
        auto* memo = dynamic_cast<TfrxMemoView*>(viewItem->view());
        if (!memo)
            return false;
        m_scene->select(memo);
        m_panel->insertAtCursor(expression);
        return true;
    }
    return false;
}

void DesignerWindow::showObjectProblem()
{
    // Data a barcode kind cannot encode shows in the object and, in words, here.
    TfrxView* v = m_scene->selectedView();
    if (!v || (v->kind() != Frx::Kind::BarCode && v->kind() != Frx::Kind::Barcode2D))
        return;
    PreparedObject look;
    QString error;
    if (!ViewPainter::prepare(*v, v->rect().size(), &look, &error))
        m_status->showMessage(QStringLiteral("条码无法生成：") + error);
}

TfrxView* DesignerWindow::insertBarcode(const QString& barType, TfrxComponent* container,
                                        QPointF pos)
{
    std::unique_ptr<TfrxView> code = BarcodeKinds::create(barType);
    const bool explicitPlace = container != nullptr;
    if (!container)
        container = defaultContainer();
    if (!code || !container)
        return nullptr;
    code->setName(m_document->uniqueName(QStringLiteral("BarCode")));
    if (!explicitPlace)
        pos = freeDefaultPlace(*container, QPointF(8, 8));
    code->setRect(QRectF(pos, code->rect().size()));
    TfrxView* added = nullptr;
    m_document->edit(DesignerDocument::Change::Structure,
                     [&] { added = static_cast<TfrxView*>(container->addChild(std::move(code))); });
    m_scene->select(added);
    return added;
}

TfrxMemoView* DesignerWindow::insertField(const QString& expression, const QPointF* scenePos)
{
    TfrxComponent* container = nullptr;
    QPointF pos(8, 8);
    if (scenePos)
        container = m_scene->containerAt(*scenePos, &pos);
    return static_cast<TfrxMemoView*>(insertObject(ObjectKind::Memo, container, pos, expression));
}

TfrxView* DesignerWindow::insertPicture(const QString& fileName)
{
    TfrxComponent* container = defaultContainer();
    if (!container)
        return nullptr;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TUAppUi::ErrorMsgBox(
            QStringLiteral("无法打开图片文件 %1：%2").arg(fileName, file.errorString()));
        return nullptr;
    }
    auto picture = std::make_unique<TfrxPictureView>();
    QString error;
    const QImage image = QImage::fromData(file.readAll());
    if (!picture->LoadPictureFromStream(file, &error) || !picture->hasPicture() || image.isNull()) {
        TUAppUi::ErrorMsgBox(QStringLiteral("文件 %1 不是可用的图片。").arg(fileName));
        return nullptr;
    }
    picture->setName(m_document->uniqueName(QStringLiteral("Picture")));
    // The picture's own size, shrunk to fit the page when it is larger.
    QSizeF size = image.size();
    if (TfrxReportPage* page = m_scene->page()) {
        const QSizeF area = page->printableSizePx();
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(area, Qt::KeepAspectRatio);
    }
    picture->setRect(QRectF(QPointF(8, 8), size.expandedTo(QSizeF(8, 8))));
    TfrxView* added = nullptr;
    m_document->edit(DesignerDocument::Change::Structure, [&] {
        added = static_cast<TfrxView*>(container->addChild(std::move(picture)));
    });
    m_scene->select(added);
    return added;
}

std::unique_ptr<TfrxView> DesignerWindow::newBand(TfrxReportPage& page) const
{
    auto band = std::make_unique<TfrxBand>(QStringLiteral("TfrxMasterData"));
    band->setName(m_document->uniqueName(QStringLiteral("MasterData")));
    double top = 0;
    for (TfrxBand* b : page.bands())
        top = qMax(top, b->top() + b->height() + 4);
    const QSizeF area = page.printableSizePx();
    const double height = qMax(18.9, qMin(94.49, area.height() - top));
    band->setRect(QRectF(0, top, area.width(), height));
    const QList<TfrxDBDataset*> sources = m_document->report().DataSets().dataSources();
    if (!sources.isEmpty())
        band->setProp(QStringLiteral("DataSetName"), sources.first()->UserName());
    else
        band->setIntProp(QStringLiteral("RowCount"), 1); // prints once without data
    return band;
}

void DesignerWindow::deleteSelection()
{
    const QList<TfrxView*> views = m_scene->selectedViews();
    if (views.isEmpty())
        return;
    // The format may forbid deleting an object; a band goes only with all it holds.
    const auto deletable = [](const TfrxView* v) {
        if (!ObjectLock::isDeletable(*v))
            return false;
        const QList<TfrxComponent*> inside = v->descendants();
        return std::none_of(inside.begin(), inside.end(), [](const TfrxComponent* c) {
            const auto* view = dynamic_cast<const TfrxView*>(c);
            return view && !ObjectLock::isDeletable(*view);
        });
    };
    QStringList names;
    QStringList kept;
    for (TfrxView* v : views)
        (deletable(v) ? names : kept) << v->name();
    if (!kept.isEmpty())
        m_status->showMessage(
            QStringLiteral("标签格式不允许删除：%1").arg(kept.join(QStringLiteral("、"))));
    if (names.isEmpty())
        return;
    m_panel->setView(nullptr);
    m_scene->clearSelection();
    m_document->edit(DesignerDocument::Change::Structure, [&] {
        // By name: deleting a band takes its objects along, so later pointers may be gone.
        for (const QString& name : names) {
            TfrxComponent* c = m_document->report().FindObject(name);
            if (c && c->parent())
                c->parent()->takeChild(c->parent()->indexOfChild(c));
        }
    });
}

void DesignerWindow::copySelection()
{
    QList<TfrxView*> objects;
    for (TfrxView* v : m_scene->selectedViews()) {
        if (v->kind() != Frx::Kind::Band)
            objects << v;
    }
    if (!objects.isEmpty())
        DesignerClipboard::copy(objects);
    updateActions();
}

QList<TfrxView*> DesignerWindow::paste()
{
    QString error;
    std::vector<std::unique_ptr<TfrxView>> copies = DesignerClipboard::paste(&error);
    if (copies.empty()) {
        if (!error.isEmpty())
            m_status->showMessage(error);
        return {};
    }
    return addCopies(std::move(copies));
}

QList<TfrxView*> DesignerWindow::duplicateSelection()
{
    std::vector<std::unique_ptr<TfrxView>> copies;
    for (TfrxView* v : m_scene->selectedViews()) {
        if (v->kind() != Frx::Kind::Band)
            copies.emplace_back(static_cast<TfrxView*>(v->clone().release()));
    }
    return addCopies(std::move(copies));
}

QList<TfrxView*> DesignerWindow::addCopies(std::vector<std::unique_ptr<TfrxView>> copies)
{
    QList<TfrxView*> pasted;
    TfrxComponent* container = defaultContainer();
    if (copies.empty() || !container)
        return pasted;
    const auto taken = [container](const QString& className, const QRectF& rect) {
        for (const auto& child : container->children()) {
            auto* v = dynamic_cast<TfrxView*>(child.get());
            if (v && v->className() == className && v->rect() == rect)
                return true;
        }
        return false;
    };
    // Moved as a whole, so copies keep their places among each other.
    const double step = m_scene->snap().gridStep() > 0 ? m_scene->snap().gridStep() : 8;
    QPointF offset;
    for (int guard = 0; guard < 1000; ++guard) {
        const bool clash = std::any_of(copies.begin(), copies.end(), [&](const auto& c) {
            return taken(c->className(), c->rect().translated(offset));
        });
        if (!clash)
            break;
        offset += QPointF(step, step);
    }
    static const QRegularExpression trailingDigits(QStringLiteral("\\d+$"));
    m_document->edit(DesignerDocument::Change::Structure, [&] {
        for (std::unique_ptr<TfrxView>& copy : copies) {
            TfrxView* view = copy.get();
            QString prefix = view->name().remove(trailingDigits);
            if (prefix.isEmpty())
                prefix = view->className().mid(4); // "TfrxMemoView" -> "MemoView"
            view->setName(m_document->uniqueName(prefix));
            view->setRect(view->rect().translated(offset));
            pasted << static_cast<TfrxView*>(container->addChild(std::move(copy)));
        }
    });
    m_scene->clearSelection();
    for (TfrxView* v : pasted) {
        if (ViewItem* item = m_scene->itemFor(v))
            item->setSelected(true);
    }
    return pasted;
}

void DesignerWindow::preview()
{
    m_panel->applyPending();
    ReportEngine engine(m_document->report());
    engine.setErrorHandler(
        [](const QStringList& errors) { TUAppUi::ErrorMsgBox(errors.join(QLatin1Char('\n'))); });
    ReportPrinter(engine, this).ShowReport();
}

void DesignerWindow::documentReset()
{
    rebuildPageTabs();
    m_scene->rebuild();
    updatePanels();
}

void DesignerWindow::documentChanged(int kind)
{
    if (DesignerDocument::Change(kind) == DesignerDocument::Change::Structure) {
        m_scene->rebuild();
        updatePanels();
    } else {
        m_scene->syncItems();
        m_panel->refresh();
    }
}

void DesignerWindow::updatePanels()
{
    const bool none = m_scene->selectedViews().isEmpty();
    m_panel->setViews(m_scene->selectedViews());
    m_pagePanel->setPage(none ? m_scene->page() : nullptr);
    m_panel->setVisible(!none);
    m_pagePanel->setVisible(none);
}

void DesignerWindow::updateActions()
{
    m_undo->setEnabled(m_document->canUndo());
    m_redo->setEnabled(m_document->canRedo());
    m_delete->setEnabled(!m_scene->selectedViews().isEmpty());
    m_copy->setEnabled(m_delete->isEnabled());
    m_paste->setEnabled(DesignerClipboard::hasObjects());
    const bool canSave = bool(m_designer.OnSaveReport());
    m_save->setEnabled(canSave);
    m_saveAs->setEnabled(canSave);
}

void DesignerWindow::rebuildPageTabs()
{
    const QSignalBlocker block(m_pageTabs);
    while (m_pageTabs->count() > 0)
        m_pageTabs->removeTab(0);
    for (TfrxReportPage* page : m_document->report().Pages())
        m_pageTabs->addTab(page->name());
    m_pageTabs->setCurrentIndex(m_scene->pageIndex());
    m_pageTabs->setVisible(m_pageTabs->count() > 1);
}
