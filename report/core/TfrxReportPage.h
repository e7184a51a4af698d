#pragma once

#include "report/core/TfrxComponent.h"

#include <QSizeF>

class TfrxBand;
class TfrxView;

// A report page: paper size and margins in millimetres, orientation, page columns, its
// bands and the objects placed directly on it. PaperWidth and PaperHeight are stored as
// oriented (a landscape page is wider than high).
class TfrxReportPage : public TfrxComponent
{
public:
    explicit TfrxReportPage(const QString& className = QStringLiteral("TfrxReportPage"));
    Frx::Kind kind() const override { return Frx::Kind::Page; }

    double paperWidth() const { return floatProp(QStringLiteral("PaperWidth"), 210); }
    double paperHeight() const { return floatProp(QStringLiteral("PaperHeight"), 297); }
    // The Windows paper size code (9 A4, 256 custom).
    int paperSize() const { return intProp(QStringLiteral("PaperSize"), 9); }
    void setPaperSize(double widthMm, double heightMm, int code = 256);
    double leftMargin() const { return floatProp(QStringLiteral("LeftMargin"), 10); }
    double rightMargin() const { return floatProp(QStringLiteral("RightMargin"), 10); }
    double topMargin() const { return floatProp(QStringLiteral("TopMargin"), 10); }
    double bottomMargin() const { return floatProp(QStringLiteral("BottomMargin"), 10); }
    void setMargins(double left, double top, double right, double bottom);
    Frx::Orientation orientation() const;

    // Paper and printable area in pixels at 96 dpi.
    QSizeF paperSizePx() const;
    QSizeF printableSizePx() const;

    // Page columns: count, width (mm) and positions (mm) of each column.
    int columns() const { return intProp(QStringLiteral("Columns"), 0); }
    double columnWidth() const { return floatProp(QStringLiteral("ColumnWidth"), 0); }
    QList<double> columnPositions() const;

    bool endlessHeight() const { return boolProp(QStringLiteral("EndlessHeight"), false); }
    bool endlessWidth() const { return boolProp(QStringLiteral("EndlessWidth"), false); }
    bool printIfEmpty() const { return boolProp(QStringLiteral("PrintIfEmpty"), true); }
    bool titleBeforeHeader() const { return boolProp(QStringLiteral("TitleBeforeHeader"), true); }
    bool visible() const { return boolProp(QStringLiteral("Visible"), true); }

    // Bands in file order; the first band of a kind; objects placed on the page itself.
    QList<TfrxBand*> bands() const;
    TfrxBand* findBand(Frx::BandKind kind) const;
    QList<TfrxView*> objects() const;

    Frx::Font font() const;
    // The page's own frame and fill (drawn around and under the printable area).
    Frx::Frame frame() const;
    Frx::Fill fill() const;
};
