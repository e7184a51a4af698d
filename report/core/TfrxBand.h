#pragma once

#include "report/core/TfrxView.h"

class TfrxReportPage;

// A band of a page (report title, page header, master data, header/footer of a data band,
// page footer, summary, child, ...). Top is its position in the designer; Height its height
// in pixels. Its objects are its child views, placed relative to the band.
class TfrxBand : public TfrxView
{
public:
    explicit TfrxBand(const QString& className);
    Frx::Kind kind() const override { return Frx::Kind::Band; }

    Frx::BandKind bandKind() const { return bandKindOf(className()); }
    // Master, detail and sub-detail data bands (once per record of their data source).
    bool isDataBand() const;

    // The data source's name (DataSetName); empty for RowCount-driven bands.
    QString dataSetName() const { return prop(QStringLiteral("DataSetName")); }
    // Times a data band prints when it has no data source.
    int rowCount() const { return intProp(QStringLiteral("RowCount"), 0); }
    // Band columns: count, width and gap in pixels.
    int columns() const { return intProp(QStringLiteral("Columns"), 0); }
    double columnWidth() const { return floatProp(QStringLiteral("ColumnWidth"), 0); }
    double columnGap() const { return floatProp(QStringLiteral("ColumnGap"), 0); }

    // Name of the TfrxChild band printed after this one (Child), or empty.
    QString childBandName() const { return prop(QStringLiteral("Child")); }
    TfrxBand* childBand() const;

    bool stretched() const { return boolProp(QStringLiteral("Stretched"), false); }
    bool startNewPage() const { return boolProp(QStringLiteral("StartNewPage"), false); }
    bool printOnFirstPage() const { return boolProp(QStringLiteral("PrintOnFirstPage"), true); }
    bool printOnLastPage() const { return boolProp(QStringLiteral("PrintOnLastPage"), true); }
    bool keepChild() const { return boolProp(QStringLiteral("KeepChild"), false); }
    bool allowSplit() const { return boolProp(QStringLiteral("AllowSplit"), false); }
    bool printChildIfInvisible() const
    {
        return boolProp(QStringLiteral("PrintChildIfInvisible"), false);
    }
    // Group header condition (raw expression).
    QString condition() const { return prop(QStringLiteral("Condition")); }

    // The views on the band, in file order.
    QList<TfrxView*> objects() const;
    TfrxReportPage* page() const;

    static Frx::BandKind bandKindOf(const QString& className);
    static bool isBandClass(const QString& className)
    {
        return bandKindOf(className) != Frx::BandKind::Unknown;
    }
};
