#pragma once

#include "report/designer/ObjectGroups.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TfrxReport;

// The report being designed with its undo history and modified mark. Every change goes
// through edit(), which keeps a copy of the definition from before the change; undo and
// redo swap whole definitions, so every model pointer is stale after reset().
class DesignerDocument : public QObject
{
    Q_OBJECT

public:
    explicit DesignerDocument(TfrxReport& report, QObject* parent = nullptr);
    ~DesignerDocument() override;

    TfrxReport& report() const { return m_report; }
    // Objects selected as one; changed inside edit() so that undo covers them.
    const ObjectGroups& groups() const { return m_groups; }
    ObjectGroups& groups() { return m_groups; }

    enum class Change
    {
        Geometry,  // positions, sizes and properties of existing objects
        Structure, // objects added or removed
        Session    // only what the format does not store (groups): undoable, not a change
    };
    // Records the definition, runs change and marks the report modified (but for Session).
    void edit(Change kind, const std::function<void()>& change);

    // Changes the model as part of the step edit() recorded last (a drawn object getting its
    // size), so undo takes both back at once.
    void amend(Change kind, const std::function<void()>& change);
    // Replaces the whole definition by other's (an opened file) as one undoable change.
    void replaceDefinition(const TfrxReport& other);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    void undo();
    void redo();

    bool isModified() const { return m_modified; }
    void setModified(bool modified);

    // Name + the smallest number not used by any element of the report.
    QString uniqueName(const QString& prefix) const;

signals:
    void modifiedChanged(bool modified);
    void changed(DesignerDocument::Change kind);
    // The whole definition is about to be replaced (undo, redo): pointers into the model
    // are still valid here, and stale after reset().
    void aboutToReset();
    void reset();
    void historyChanged();

private:
    // One step of the history: the definition and the groups as they were, and whether the
    // step after it changed only the session's state.
    struct Snapshot
    {
        std::unique_ptr<TfrxReport> report;
        ObjectGroups groups;
        bool sessionOnly = false;
    };
    Snapshot snapshot(bool sessionOnly) const;
    void remember(bool sessionOnly);
    void swapWith(std::vector<Snapshot>& from, std::vector<Snapshot>& to);

    TfrxReport& m_report;
    ObjectGroups m_groups;
    std::vector<Snapshot> m_undo;
    std::vector<Snapshot> m_redo;
    bool m_modified = false;
};
