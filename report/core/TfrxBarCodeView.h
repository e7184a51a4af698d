#pragma once

#include "report/core/TfrxView.h"

// A 1D barcode. Its data comes from DataSetName/DataField, else from Expression (an
// expression without brackets, e.g. <Items."Code">), else from Text. BarType keeps the
// format's names ("bcCode128", "bcCodeEAN13", ...); ordinals in files read as those names.
class TfrxBarCodeView : public TfrxView
{
public:
    explicit TfrxBarCodeView(const QString& className = QStringLiteral("TfrxBarCodeView"));
    Frx::Kind kind() const override { return Frx::Kind::BarCode; }

    QString barType() const;
    void setBarType(const QString& name) { setProp(QStringLiteral("BarType"), name); }
    QString expression() const { return prop(QStringLiteral("Expression")); }
    void setExpression(const QString& e) { setProp(QStringLiteral("Expression"), e); }
    QString barText() const { return prop(QStringLiteral("Text")); }
    void setBarText(const QString& t) { setProp(QStringLiteral("Text"), t); }

    bool showText() const { return boolProp(QStringLiteral("ShowText"), true); }
    void setShowText(bool v) { setBoolProp(QStringLiteral("ShowText"), v); }
    double zoom() const { return floatProp(QStringLiteral("Zoom"), 1); }
    void setZoom(double z) { setFloatProp(QStringLiteral("Zoom"), z); }
    bool calcCheckSum() const { return boolProp(QStringLiteral("CalcCheckSum"), false); }
    void setCalcCheckSum(bool v) { setBoolProp(QStringLiteral("CalcCheckSum"), v); }
    // 0, 90, 180 or 270.
    int rotation() const;
    void setRotation(int degrees) { setIntProp(QStringLiteral("Rotation"), degrees); }
    double wideBarRatio() const { return floatProp(QStringLiteral("WideBarRatio"), 2); }
    // Width follows the symbol's module count when on (the default).
    bool autoSize() const { return boolProp(QStringLiteral("AutoSize"), true); }
    QColor barColor() const { return colorProp(QStringLiteral("ColorBar"), QColor(0, 0, 0)); }
    Frx::HAlign hAlign() const;

    // The format's bar type names in ordinal order.
    static const QStringList& barTypeNames();
};
