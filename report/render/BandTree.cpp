#include "report/render/BandTree.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxReportPage.h"

#include <algorithm>

namespace {

int dataLevel(Frx::BandKind kind)
{
    switch (kind) {
    case Frx::BandKind::MasterData:
        return 1;
    case Frx::BandKind::DetailData:
        return 2;
    case Frx::BandKind::SubdetailData:
        return 3;
    case Frx::BandKind::DataBand4:
        return 4;
    case Frx::BandKind::DataBand5:
        return 5;
    case Frx::BandKind::DataBand6:
        return 6;
    default:
        return 0;
    }
}

void warnOnce(QStringList* warnings, const QString& text)
{
    if (warnings && !warnings->contains(text))
        *warnings << text;
}

} // namespace

BandTree BandTree::plan(const TfrxReportPage& page, QStringList* warnings)
{
    BandTree tree;
    QList<TfrxBand*> bands = page.bands();
    std::stable_sort(bands.begin(), bands.end(),
                     [](const TfrxBand* a, const TfrxBand* b) { return a->top() < b->top(); });

    std::vector<DataPlan*> open;
    TfrxBand* pendingHeader = nullptr;
    std::vector<TfrxBand*> pendingGroups;
    auto firstOf = [](TfrxBand*& slot, TfrxBand* band) { slot = slot ? slot : band; };
    for (TfrxBand* band : bands) {
        const Frx::BandKind kind = band->bandKind();
        const int level = dataLevel(kind);
        if (level > 0) {
            while (!open.empty() && open.back()->level >= level)
                open.pop_back();
            auto plan = std::make_unique<DataPlan>();
            plan->band = band;
            plan->level = level;
            plan->header = pendingHeader;
            pendingHeader = nullptr;
            for (TfrxBand* groupHeader : pendingGroups)
                plan->groups.push_back(Group{groupHeader, nullptr});
            pendingGroups.clear();
            DataPlan* raw = plan.get();
            if (open.empty())
                tree.plans.push_back(std::move(plan));
            else
                open.back()->details.push_back(std::move(plan));
            open.push_back(raw);
            continue;
        }
        switch (kind) {
        case Frx::BandKind::ReportTitle:
            firstOf(tree.title, band);
            break;
        case Frx::BandKind::PageHeader:
            firstOf(tree.pageHeader, band);
            break;
        case Frx::BandKind::PageFooter:
            firstOf(tree.pageFooter, band);
            break;
        case Frx::BandKind::ReportSummary:
            firstOf(tree.summary, band);
            break;
        case Frx::BandKind::Overlay:
            firstOf(tree.overlay, band);
            break;
        case Frx::BandKind::Header:
            pendingHeader = band;
            break;
        case Frx::BandKind::Footer:
            if (!open.empty()) {
                open.back()->footer = band;
                open.pop_back();
            }
            break;
        case Frx::BandKind::GroupHeader:
            // Group headers above a data band belong to it, the outermost first.
            pendingGroups.push_back(band);
            break;
        case Frx::BandKind::GroupFooter: {
            // Footers below the data band close its groups from the innermost out.
            bool placed = false;
            for (auto plan = open.rbegin(); plan != open.rend() && !placed; ++plan) {
                for (auto group = (*plan)->groups.rbegin();
                     group != (*plan)->groups.rend() && !placed; ++group) {
                    if (!group->footer) {
                        group->footer = band;
                        placed = true;
                    }
                }
            }
            if (!placed) {
                warnOnce(warnings, QStringLiteral(
                                       "%1 \"%2\" has no group header above it and is not laid out")
                                       .arg(band->className(), band->name()));
            }
            break;
        }
        case Frx::BandKind::ColumnHeader:
            firstOf(tree.columnHeader, band);
            break;
        case Frx::BandKind::ColumnFooter:
            firstOf(tree.columnFooter, band);
            break;
        case Frx::BandKind::Child:
            break; // printed after the band that names it
        default:
            warnOnce(warnings, QStringLiteral("%1“%2”保留在格式中，但不参与排版")
                                   .arg(band->className(), band->name()));
            break;
        }
    }
    for (const TfrxBand* band : pendingGroups) {
        warnOnce(warnings, QStringLiteral("%1“%2”下面没有数据区，不参与排版")
                               .arg(band->className(), band->name()));
    }
    return tree;
}
