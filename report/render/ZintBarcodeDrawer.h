#pragma once

#include "report/render/BarcodeDrawer.h"
#include "report/render/BarcodeTypes.h"

#include <memory>
#include <vector>

struct zint_symbol;

// BarcodeDrawer over the zint library. Keeps only the module pattern it needs after
// encoding; the zint handle lives in a unique_ptr with zint's own deleter.
class ZintBarcodeDrawer : public BarcodeDrawer
{
public:
    ZintBarcodeDrawer();
    ~ZintBarcodeDrawer() override;

    bool encode(const BarcodeRequest& request, QString* error) override;
    QSizeF naturalSize() const override;
    int moduleCount() const override { return m_columns; }
    QString humanReadableText() const override { return m_text; }
    void draw(QPainter& painter, const QRectF& box, int rotation) const override;

private:
    struct SymbolDeleter
    {
        void operator()(zint_symbol* symbol) const;
    };
    using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

    struct Hexagon
    {
        double x = 0;
        double y = 0;
        double diameter = 0;
    };

    // One bar or space of a linear symbol, in narrow-module units.
    struct Run
    {
        double width = 1;
        bool dark = false;
        bool guard = false; // EAN/UPC guard bars reach down into the text
    };
    // Where EAN/UPC digits go: the standard layout with digits outside the bars.
    enum class TextLayout
    {
        Centred,
        Ean13,
        Ean8,
        UpcA,
        UpcE
    };

    bool prepareData(const BarcodeTypes::Info& info, zint_symbol* symbol, QString* out,
                     QString* error) const;
    bool encodeCode128(const BarcodeTypes::Info& info, QString* error);
    void setLinear(const std::vector<bool>& modules, int symbology);
    void drawUpright(QPainter& painter, const QRectF& rect) const;
    void drawLinear(QPainter& painter, const QRectF& rect) const;
    void drawDigits(QPainter& painter, double left, double top, double module, double height) const;
    void drawMatrix(QPainter& painter, const QRectF& rect) const;
    void addRow(std::vector<QRectF>& runs, const std::vector<bool>& row, double left, double top,
                double module, double height) const;
    void drawHexagons(QPainter& painter, const QRectF& rect) const;
    double textHeight() const;

    BarcodeRequest m_request;
    bool m_linear = true;
    int m_columns = 0;
    std::vector<std::vector<bool>> m_rows; // modules, row by row
    std::vector<double> m_rowHeights;      // relative height of each row
    struct Circle
    {
        double x = 0;
        double y = 0;
        double diameter = 0;
        double width = 0; // 0: a filled disc
        bool background = false;
    };

    std::vector<Hexagon> m_hexagons; // MaxiCode only, in vector units
    std::vector<Circle> m_circles;   // MaxiCode bullseye
    QSizeF m_vectorSize;             // MaxiCode only
    QString m_text;
    std::vector<Run> m_runs; // linear symbols
    double m_units = 0;      // width of the runs
    double m_leftMargin = 0; // modules of quiet zone taken by a digit outside the bars
    double m_rightMargin = 0;
    TextLayout m_layout = TextLayout::Centred;
};
