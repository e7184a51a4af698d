#pragma once

#include "report/designer/RecoveryStore.h"

#include <QDialog>
#include <QPointF>

#include <functional>
#include <memory>
#include <vector>

class DataTree;
class DesignerDocument;
class DesignerScene;
class LayoutActions;
class ObjectListPanel;
class PagePanel;
class PropertyPanel;
class QAction;
class QKeyEvent;
class QComboBox;
class QStatusBar;
class QGraphicsView;
class QSplitter;
class QTabBar;
class Ruler;
class QTimer;
class SaveMarks;
class SampleView;
class TfrxComponent;
class TfrxDesigner;
class TfrxMemoView;
class TfrxReport;
class TfrxReportPage;
class TfrxView;

// The modal designer window: toolbar, data tree, page view and property panel over one
// report. Save and Save As go through the designer's OnSaveReport; a failed Save keeps the
// changes, writes the recovery copy and offers to try again or save a local copy. Closing
// with changes the server does not hold asks 保存 / 不保存 / 取消; Escape only ends the
// edit at hand.
class DesignerWindow : public QDialog
{
    Q_OBJECT

public:
    enum class ObjectKind
    {
        Memo,
        BarCode,
        Line,
        Shape,
        MasterData // a data band across the page, on the first data source
    };

    // Asks for a file to open; empty: cancelled. Tests install one instead of the dialog.
    using FileChooser = std::function<QString(QWidget* parent)>;

    DesignerWindow(TfrxReport& report, const TfrxDesigner& designer, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    DesignerDocument& document() const { return *m_document; }
    DesignerScene* scene() const { return m_scene; }
    QGraphicsView* pageView() const { return m_view; }
    DataTree* dataTree() const { return m_tree; }
    PropertyPanel* propertyPanel() const { return m_panel; }
    PagePanel* pagePanel() const { return m_pagePanel; }
    QAction* saveAction() const { return m_save; }
    QAction* saveAsAction() const { return m_saveAs; }
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }
    QAction* deleteAction() const { return m_delete; }
    QAction* copyAction() const { return m_copy; }
    QAction* pasteAction() const { return m_paste; }
    // Inserts an object of kind at the next free place (the toolbar's drawing tools put
    // objects at the pointer instead).
    QAction* insertAction(ObjectKind kind) const;
    LayoutActions* layoutActions() const { return m_layout; }
    ObjectListPanel* objectList() const { return m_objectList; }
    Ruler* ruler(Qt::Orientation orientation) const
    {
        return m_rulers[orientation == Qt::Horizontal ? 0 : 1];
    }
    QAction* openAction() const { return m_open; }
    QAction* closeAction() const { return m_close; }
    QAction* pageSetupAction() const { return m_pageSetup; }
    // Tells how the last save went ("已保存" or the reason it failed).
    QStatusBar* statusBar() const { return m_status; }

    // Both call OnSaveReport; true when the report now counts as saved.
    bool save();
    bool saveAs();
    bool savedOnce() const { return m_savedOnce; }
    SaveMarks& marks() const { return *m_marks; }
    const RecoveryStore& recovery() const { return m_recovery; }
    // Writes the recovery copy now; false when there is no store or it failed.
    bool writeRecovery();
    // The report was replaced by a recovery copy before the window opened.
    void markRestored();
    // Replaces the layout by a local ".fr3" file after the unsaved-changes question; false
    // when cancelled or the file cannot be read (an error box says why).
    bool openLocal();
    static void SetOpenFileChooser(FileChooser chooser);
    // The label setup of the current page; false when cancelled.
    bool editPageSetup();

    // A new object in container (a band or page) at pos, selected afterwards; a memo gets
    // text. Without a container it goes where the selection suggests, stepping aside from
    // objects already at pos.
    TfrxView* insertObject(ObjectKind kind, TfrxComponent* container = nullptr,
                           QPointF pos = QPointF(8, 8), const QString& text = QString());
    // A barcode of the kind (a BarType name) with its sample data, at pos inside container
    // or, without one, at the next free place where the selection suggests; nullptr for a
    // kind the engine does not print.
    TfrxView* insertBarcode(const QString& barType, TfrxComponent* container = nullptr,
                            QPointF pos = {});
    QAction* insertQrAction() const { return m_insertQr; }
    // Shows the label with sample data instead of its expressions.
    QAction* sampleAction() const { return m_sampleToggle; }
    SampleView* sampleView() const { return m_sample; }
    // A memo showing a data field: at a scene point (a drop), or where the selection
    // suggests when scenePos is null.
    TfrxMemoView* insertField(const QString& expression, const QPointF* scenePos = nullptr);
    // A picture object holding the file's picture, at its own size within the page; an error
    // box and nullptr when the file cannot be read or holds no picture.
    TfrxView* insertPicture(const QString& fileName);
    // Asks for the picture file of the toolbar command; empty: cancelled. Tests install one
    // instead of the file dialog.
    static void SetPictureFileChooser(FileChooser chooser);
    QAction* insertPictureAction() const { return m_insertPicture; }

    void deleteSelection();
    // Objects (not bands) copied to the system clipboard as format text; pasted with new
    // names where they were when that place is free, else one grid step aside.
    void copySelection();
    QList<TfrxView*> paste();
    // Copies of the selected objects one grid step aside.
    QList<TfrxView*> duplicateSelection();
    void preview();

    // Scale of the page view (1: true size on a 96 dpi screen).
    double zoom() const { return m_zoomFactor; }
    void setZoom(double factor);

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool runSave(bool saveAs);
    // After a failed upload: tells why, keeps a recovery copy, offers 重试 / 保存本地副本.
    bool uploadFailed(const QString& reason);
    // The unsaved-changes question before the layout goes; true: go on.
    bool settleChanges();
    // Escape: an edit in a panel is dropped, else the selection.
    void endEdit();
    // A field dropped onto a text goes into it at the cursor; false when no text is there.
    bool dropIntoText(const QString& expression, const QPointF& scenePos);
    // The status bar tells why a selected barcode cannot be drawn.
    void showObjectProblem();
    TfrxComponent* defaultContainer() const;
    std::unique_ptr<TfrxView> newBand(TfrxReportPage& page) const;
    void documentReset();
    void documentChanged(int kind);
    void updateActions();
    // The object panel for a selection, the page panel without one.
    void updatePanels();
    void rebuildPageTabs();
    // Adds objects to the default container as one step, named anew; each keeps its place
    // unless an object of the same kind already sits there.
    QList<TfrxView*> addCopies(std::vector<std::unique_ptr<TfrxView>> copies);

    const TfrxDesigner& m_designer;
    DesignerDocument* m_document = nullptr;
    DesignerScene* m_scene = nullptr;
    QGraphicsView* m_view = nullptr;
    DataTree* m_tree = nullptr;
    PropertyPanel* m_panel = nullptr;
    PagePanel* m_pagePanel = nullptr;
    QTabBar* m_pageTabs = nullptr;
    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_preview = nullptr;
    QAction* m_open = nullptr;
    QAction* m_close = nullptr;
    QAction* m_pageSetup = nullptr;
    SaveMarks* m_marks = nullptr;
    RecoveryStore m_recovery;
    QTimer* m_recoveryTimer = nullptr;
    QAction* m_insert[5] = {};
    QAction* m_insertPicture = nullptr;
    QAction* m_insertQr = nullptr;
    QAction* m_sampleToggle = nullptr;
    SampleView* m_sample = nullptr;
    QComboBox* m_zoom = nullptr;
    LayoutActions* m_layout = nullptr;
    ObjectListPanel* m_objectList = nullptr;
    Ruler* m_rulers[2] = {};
    QSplitter* m_splitters[2] = {};
    QStatusBar* m_status = nullptr;
    double m_zoomFactor = 1;
    bool m_shownOnce = false;
    bool m_savedOnce = false;
};
