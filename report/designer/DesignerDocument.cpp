#include "report/designer/DesignerDocument.h"

#include "report/core/TfrxReport.h"

namespace {
// Enough for a label session; the oldest copies go first.
constexpr size_t MaxUndo = 100;
} // namespace

DesignerDocument::DesignerDocument(TfrxReport& report, QObject* parent)
    : QObject(parent), m_report(report)
{
}

DesignerDocument::~DesignerDocument() = default;

void DesignerDocument::remember(bool sessionOnly)
{
    m_undo.push_back(snapshot(sessionOnly));
    if (m_undo.size() > MaxUndo)
        m_undo.erase(m_undo.begin());
    m_redo.clear();
}

void DesignerDocument::edit(Change kind, const std::function<void()>& change)
{
    remember(kind == Change::Session);
    change();
    if (kind != Change::Session)
        setModified(true);
    emit changed(kind);
    emit historyChanged();
}

void DesignerDocument::amend(Change kind, const std::function<void()>& change)
{
    if (m_undo.empty()) {
        edit(kind, change);
        return;
    }
    change();
    if (kind != Change::Session)
        setModified(true);
    emit changed(kind);
}

void DesignerDocument::replaceDefinition(const TfrxReport& other)
{
    remember(false);
    emit aboutToReset();
    m_report.AssignDefinition(other);
    m_groups = ObjectGroups(); // the other label's objects
    setModified(true);
    emit reset();
    emit historyChanged();
}

void DesignerDocument::undo()
{
    swapWith(m_undo, m_redo);
}

void DesignerDocument::redo()
{
    swapWith(m_redo, m_undo);
}

void DesignerDocument::swapWith(std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    if (from.empty())
        return;
    const bool sessionOnly = from.back().sessionOnly;
    to.push_back(snapshot(sessionOnly));
    Snapshot target = std::move(from.back());
    from.pop_back();
    emit aboutToReset();
    m_report.AssignDefinition(*target.report);
    m_groups = target.groups;
    if (!sessionOnly)
        setModified(true);
    emit reset();
    emit historyChanged();
}

void DesignerDocument::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

QString DesignerDocument::uniqueName(const QString& prefix) const
{
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!m_report.FindObject(name))
            return name;
    }
}

DesignerDocument::Snapshot DesignerDocument::snapshot(bool sessionOnly) const
{
    auto copy = std::make_unique<TfrxReport>();
    copy->AssignDefinition(m_report);
    return {std::move(copy), m_groups, sessionOnly};
}
