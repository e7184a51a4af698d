/*
 * Maps a component to the Chinese name shown for it. KindNames::of switches on the component's
 * kind and, for a band, passes the band kind derived from the class name on to bandName. Kinds
 * without a name of their own end in a text that quotes the class name.
 */
#include "report/designer/KindNames.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxComponent.h"

namespace {
// An unknown band kind leaves the switch and gets the general data band name, so the result is
// never empty.
QString bandName(Frx::BandKind kind)
{
    using B = Frx::BandKind;
    switch (kind) {
    case B::ReportTitle:
        return QStringLiteral("报表标题");
    case B::ReportSummary:
        return QStringLiteral("报表合计");
    case B::PageHeader:
        return QStringLiteral("页眉");
    case B::PageFooter:
        return QStringLiteral("页脚");
    case B::Header:
        return QStringLiteral("数据头");
    case B::Footer:
        return QStringLiteral("数据脚");
    case B::MasterData:
        return QStringLiteral("主数据带");
    case B::DetailData:
        return QStringLiteral("明细数据带");
    // Subdetail data and data bands 4 to 6 share one name, so the name alone does not tell these
    // levels apart.
    case B::SubdetailData:
    case B::DataBand4:
    case B::DataBand5:
    case B::DataBand6:
        return QStringLiteral("子明细数据带");
    case B::GroupHeader:
        return QStringLiteral("分组头");
    case B::GroupFooter:
        return QStringLiteral("分组脚");
    case B::Child:
        return QStringLiteral("子带");
    case B::ColumnHeader:
        return QStringLiteral("栏头");
    case B::ColumnFooter:
        return QStringLiteral("栏脚");
    case B::Overlay:
        return QStringLiteral("覆盖层");
    case B::Unknown:
        break;
    }
    return QStringLiteral("数据带");
}
} // namespace

QString KindNames::of(const TfrxComponent& c)
{
    switch (c.kind()) {
    case Frx::Kind::Page:
        return QStringLiteral("页面");
    case Frx::Kind::Band:
        return bandName(TfrxBand::bandKindOf(c.className()));
    case Frx::Kind::Memo:
        return QStringLiteral("文本");
    case Frx::Kind::BarCode:
        return QStringLiteral("条码");
    case Frx::Kind::Barcode2D:
        return QStringLiteral("二维码");
    case Frx::Kind::Picture:
        return QStringLiteral("图片");
    case Frx::Kind::Line:
        return QStringLiteral("线条");
    case Frx::Kind::Shape:
        return QStringLiteral("图形");
    // These two have no name here and reach the fallback below the switch.
    case Frx::Kind::View:
    case Frx::Kind::Element:
        break;
    }
    // A kind the designer cannot edit: its own name says what it is.
    return QStringLiteral("其他（%1）").arg(c.className());
}
