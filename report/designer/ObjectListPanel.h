#pragma once

#include <QTreeWidget>

class DesignerDocument;
class DesignerScene;
class TfrxView;

// Every object of the page by name and kind, bands with their objects beneath, in drawing
// order, with lock and visibility switches. Choosing a row selects the object, also one
// that is hidden or covered by others; the page's selection shows here.
class ObjectListPanel : public QTreeWidget
{
    Q_OBJECT

public:
    enum Column
    {
        NameColumn,
        KindColumn,
        LockColumn,
        VisibleColumn
    };

    ObjectListPanel(DesignerDocument& document, DesignerScene& scene, QWidget* parent = nullptr);

    // Rows from the model again (after the scene was rebuilt).
    void rebuild();
    QTreeWidgetItem* rowOf(const QString& name) const;

private:
    void showSelection();
    void selectRows();
    void switchToggled(QTreeWidgetItem* row, int column);

    DesignerDocument& m_document;
    DesignerScene& m_scene;
    bool m_updating = false;
    // A toggle's own row already shows the new state; rebuilding then would delete the row
    // while the tree is still inside its setData.
    bool m_toggling = false;
};
