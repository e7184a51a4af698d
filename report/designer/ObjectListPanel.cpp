#include "report/designer/ObjectListPanel.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerScene.h"
#include "report/designer/KindNames.h"
#include "report/designer/ObjectLock.h"
#include "report/designer/ViewItem.h"

#include <QHeaderView>

ObjectListPanel::ObjectListPanel(DesignerDocument& document, DesignerScene& scene, QWidget* parent)
    : QTreeWidget(parent), m_document(document), m_scene(scene)
{
    setColumnCount(4);
    setHeaderLabels({QStringLiteral("对象"), QStringLiteral("类型"), QStringLiteral("锁定"),
                     QStringLiteral("显示")});
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setRootIsDecorated(true);
    // Objects sit one level under their band: a narrow step leaves their names readable.
    setIndentation(12);
    header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int c : {KindColumn, LockColumn, VisibleColumn})
        header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ObjectListPanel::selectRows);
    connect(this, &QTreeWidget::itemChanged, this, &ObjectListPanel::switchToggled);
    connect(&m_scene, &QGraphicsScene::selectionChanged, this, &ObjectListPanel::showSelection);
    // Structure changes and undo arrive once the scene holds the new objects.
    connect(&m_scene, &DesignerScene::rebuilt, this, &ObjectListPanel::rebuild);
    connect(&m_document, &DesignerDocument::changed, this, [this](DesignerDocument::Change kind) {
        if (kind == DesignerDocument::Change::Geometry && !m_toggling)
            rebuild();
    });
    connect(&m_document, &DesignerDocument::aboutToReset, this, [this] {
        m_updating = true;
        clear();
        m_updating = false;
    });
    rebuild();
}

void ObjectListPanel::rebuild()
{
    m_updating = true;
    clear();
    TfrxReportPage* page = m_scene.page();
    if (page) {
        const auto addRow = [this](TfrxView* v, QTreeWidgetItem* parent) {
            auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
            row->setText(NameColumn, v->name());
            row->setText(KindColumn, KindNames::of(*v));
            if (v->kind() != Frx::Kind::Band) {
                row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
                row->setCheckState(LockColumn,
                                   ObjectLock::isLocked(*v) ? Qt::Checked : Qt::Unchecked);
                row->setCheckState(VisibleColumn, v->visible() ? Qt::Checked : Qt::Unchecked);
            }
            return row;
        };
        // Topmost first, as a person reads a stack.
        for (const auto& child : page->children()) {
            auto* v = dynamic_cast<TfrxView*>(child.get());
            if (!v)
                continue;
            QTreeWidgetItem* row = addRow(v, nullptr);
            if (auto* band = dynamic_cast<TfrxBand*>(v)) {
                for (TfrxView* o : band->objects())
                    addRow(o, row);
            }
        }
        expandAll();
    }
    m_updating = false;
    showSelection();
}

QTreeWidgetItem* ObjectListPanel::rowOf(const QString& name) const
{
    const QList<QTreeWidgetItem*> rows = findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return rows.isEmpty() ? nullptr : rows.first();
}

void ObjectListPanel::showSelection()
{
    if (m_updating)
        return;
    m_updating = true;
    clearSelection();
    for (TfrxView* v : m_scene.selectedViews()) {
        if (QTreeWidgetItem* row = rowOf(v->name())) {
            row->setSelected(true);
            scrollToItem(row);
        }
    }
    m_updating = false;
}

void ObjectListPanel::selectRows()
{
    if (m_updating)
        return;
    m_updating = true;
    m_scene.clearSelection();
    for (QTreeWidgetItem* row : selectedItems()) {
        auto* v = dynamic_cast<TfrxView*>(m_document.report().FindObject(row->text(NameColumn)));
        if (ViewItem* item = v ? m_scene.itemFor(v) : nullptr) {
            item->setSelected(true);
            m_scene.setFocusItem(item);
        }
    }
    m_updating = false;
}

void ObjectListPanel::switchToggled(QTreeWidgetItem* row, int column)
{
    if (m_updating || (column != LockColumn && column != VisibleColumn))
        return;
    auto* v = dynamic_cast<TfrxView*>(m_document.report().FindObject(row->text(NameColumn)));
    if (!v)
        return;
    const bool on = row->checkState(column) == Qt::Checked;
    if (column == LockColumn ? on == ObjectLock::isLocked(*v) : on == v->visible())
        return;
    m_toggling = true;
    m_document.edit(DesignerDocument::Change::Geometry, [&] {
        if (column == LockColumn)
            ObjectLock::setLocked(*v, on);
        else
            v->setVisible(on);
    });
    m_toggling = false;
}
