#pragma once

#include <QStringList>

#include <memory>
#include <vector>

class TfrxBand;
class TfrxReportPage;

// The bands of one report page sorted into their roles: the fixed bands (title, page
// header and footer, summary, column header and footer, overlay) and the tree of data
// bands, each with its header, footer, groups and detail bands.
struct BandTree
{
    // A group header above a data band and the group footer below it that closes it.
    struct Group
    {
        TfrxBand* header = nullptr;
        TfrxBand* footer = nullptr;
    };

    struct DataPlan
    {
        TfrxBand* band = nullptr;
        int level = 1;
        TfrxBand* header = nullptr;
        TfrxBand* footer = nullptr;
        std::vector<Group> groups; // outermost first
        std::vector<std::unique_ptr<DataPlan>> details;
    };

    TfrxBand* title = nullptr;
    TfrxBand* pageHeader = nullptr;
    TfrxBand* pageFooter = nullptr;
    TfrxBand* summary = nullptr;
    TfrxBand* columnHeader = nullptr;
    TfrxBand* columnFooter = nullptr;
    TfrxBand* overlay = nullptr;
    std::vector<std::unique_ptr<DataPlan>> plans;

    // Bands are taken in the order of their Top. Bands that have no place in the layout
    // are named in warnings.
    static BandTree plan(const TfrxReportPage& page, QStringList* warnings);
};
