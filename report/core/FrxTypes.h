#pragma once

#include "report/script/DisplayFormat.h"

#include <QColor>
#include <QList>
#include <QString>

#include <cmath>

// Plain value types of the report model: what the typed accessors of the model classes
// return and take. They hold no behaviour beyond a few unit conversions.

namespace Frx {

// Positions and sizes of objects are pixels at 96 dpi; paper sizes and margins millimetres.
inline constexpr double PixelsPerMm = 3.77953;
inline double mmToPx(double mm)
{
    return mm * PixelsPerMm;
}
inline double pxToMm(double px)
{
    return px / PixelsPerMm;
}

// Colour value that means "no colour" (transparent fill, no frame colour).
inline constexpr int ColorNone = 536870911;

enum class Kind
{
    Element,   // any other element (lists, items, unknown content): kept as read
    Page,      // report page with paper size, margins and bands
    Band,      // any band kind
    View,      // a report object the model has no typed class for: kept, not drawn
    Memo,      // text view
    BarCode,   // 1D barcode
    Barcode2D, // QR, DataMatrix, PDF417, Aztec
    Picture,
    Line,
    Shape
};

enum class HAlign
{
    Left,
    Right,
    Center,
    Block
};
enum class VAlign
{
    Top,
    Bottom,
    Center
};

// Frame side bits, as the format stores them in Frame.Typ.
enum FrameSide
{
    FrameLeft = 1,
    FrameRight = 2,
    FrameTop = 4,
    FrameBottom = 8
};
enum class FrameStyle
{
    Solid,
    Dash,
    Dot,
    DashDot,
    DashDotDot,
    Double,
    AltDot,
    Square
};

using FormatKind = ::DisplayFormat::Kind;

enum class ShapeKind
{
    Rectangle,
    RoundRectangle,
    Ellipse,
    Triangle,
    Diamond,
    Diagonal1,
    Diagonal2
};
enum class LineKind
{
    Horizontal,
    Vertical,
    Diagonal
};
enum class Orientation
{
    Portrait,
    Landscape
};
enum class FillType
{
    Brush,
    Gradient,
    Glass
};
// Brush styles of a brush fill, in the format's order.
enum class BrushStyle
{
    Solid,
    Clear,
    Horizontal,
    Vertical,
    FDiagonal,
    BDiagonal,
    Cross,
    DiagCross
};

enum class BandKind
{
    Unknown,
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    Header,
    Footer,
    MasterData,
    DetailData,
    SubdetailData,
    DataBand4,
    DataBand5,
    DataBand6,
    GroupHeader,
    GroupFooter,
    Child,
    ColumnHeader,
    ColumnFooter,
    Overlay
};

// Font as stored: Height is negative pixels at 96 dpi (the character height without
// internal leading); a positive Height is a cell height, treated the same here.
struct Font
{
    QString name = QStringLiteral("Arial");
    int height = -13;
    QColor color = QColor(0, 0, 0);
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 1;

    double pixelSize() const { return std::abs(height); }
    double pointSize() const { return pixelSize() * 72.0 / 96.0; }
    bool operator==(const Font&) const = default;
};

// One side of a frame; the format lets each side override the frame's colour, style, width.
struct FrameLine
{
    QColor color = QColor(0, 0, 0);
    FrameStyle style = FrameStyle::Solid;
    double width = 1;
};

struct Frame
{
    int sides = 0; // FrameSide bits
    QColor color = QColor(0, 0, 0);
    FrameStyle style = FrameStyle::Solid;
    double width = 1; // pixels
    bool dropShadow = false;
    double shadowWidth = 4;
    QColor shadowColor = QColor(0, 0, 0);
    FrameLine left, top, right, bottom; // effective per-side lines

    bool has(FrameSide side) const { return (sides & side) != 0; }
};

struct Fill
{
    FillType type = FillType::Brush;
    QColor backColor;                   // invalid: no fill
    QColor foreColor = QColor(0, 0, 0); // hatch colour of patterned brushes
    BrushStyle style = BrushStyle::Solid;
    QColor gradientStart = QColor(255, 255, 255);
    QColor gradientEnd = QColor(0, 0, 0);
    int gradientStyle =
        0; // gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter
};

// The display format is the expression layer's own type, which applies it.
using DisplayFormat = ::DisplayFormat;

} // namespace Frx
