#include "report/core/TfrxBand.h"

#include "report/core/TfrxReportPage.h"

TfrxBand::TfrxBand(const QString& className) : TfrxView(className) {}

Frx::BandKind TfrxBand::bandKindOf(const QString& className)
{
    using K = Frx::BandKind;
    struct Entry
    {
        const char16_t* name;
        K kind;
    };
    static const Entry table[] = {
        {u"TfrxReportTitle", K::ReportTitle},
        {u"TfrxReportSummary", K::ReportSummary},
        {u"TfrxPageHeader", K::PageHeader},
        {u"TfrxPageFooter", K::PageFooter},
        {u"TfrxHeader", K::Header},
        {u"TfrxFooter", K::Footer},
        {u"TfrxMasterData", K::MasterData},
        {u"TfrxDetailData", K::DetailData},
        {u"TfrxSubdetailData", K::SubdetailData},
        {u"TfrxDataBand4", K::DataBand4},
        {u"TfrxDataBand5", K::DataBand5},
        {u"TfrxDataBand6", K::DataBand6},
        {u"TfrxGroupHeader", K::GroupHeader},
        {u"TfrxGroupFooter", K::GroupFooter},
        {u"TfrxChild", K::Child},
        {u"TfrxColumnHeader", K::ColumnHeader},
        {u"TfrxColumnFooter", K::ColumnFooter},
        {u"TfrxOverlay", K::Overlay},
    };
    for (const Entry& e : table) {
        if (className.compare(QStringView(e.name), Qt::CaseInsensitive) == 0)
            return e.kind;
    }
    return K::Unknown;
}

bool TfrxBand::isDataBand() const
{
    switch (bandKind()) {
    case Frx::BandKind::MasterData:
    case Frx::BandKind::DetailData:
    case Frx::BandKind::SubdetailData:
    case Frx::BandKind::DataBand4:
    case Frx::BandKind::DataBand5:
    case Frx::BandKind::DataBand6:
        return true;
    default:
        return false;
    }
}

TfrxBand* TfrxBand::childBand() const
{
    const QString name = childBandName();
    TfrxReportPage* p = page();
    if (name.isEmpty() || !p)
        return nullptr;
    for (TfrxBand* b : p->bands()) {
        if (b != this && b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    }
    return nullptr;
}

QList<TfrxView*> TfrxBand::objects() const
{
    QList<TfrxView*> out;
    for (const auto& c : children()) {
        if (auto* v = dynamic_cast<TfrxView*>(c.get()))
            out.append(v);
    }
    return out;
}

TfrxReportPage* TfrxBand::page() const
{
    return ancestor<TfrxReportPage>();
}
