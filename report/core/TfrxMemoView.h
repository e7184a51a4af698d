#pragma once

#include "report/core/TfrxView.h"

#include <QPair>

// A text object: its Text holds literal text and expressions between the delimiters
// (ExpressionDelimiters, "[,]" by default). TfrxSysMemoView files load as this class too.
class TfrxMemoView : public TfrxView
{
public:
    explicit TfrxMemoView(const QString& className = QStringLiteral("TfrxMemoView"));
    Frx::Kind kind() const override { return Frx::Kind::Memo; }

    // Text; files of older versions spell it Memo.UTF8W, Memo.UTF8 (UTF-8 bytes as
    // characters) or Memo.Text.
    QString memoText() const;
    void setMemoText(const QString& t) { setProp(QStringLiteral("Text"), t); }

    Frx::HAlign hAlign() const;
    Frx::VAlign vAlign() const;
    void setHAlign(Frx::HAlign a);
    void setVAlign(Frx::VAlign a);
    bool wordWrap() const { return boolProp(QStringLiteral("WordWrap"), true); }
    void setWordWrap(bool v) { setBoolProp(QStringLiteral("WordWrap"), v); }
    // Breaks inside words when a word is wider than the line.
    bool wordBreak() const { return boolProp(QStringLiteral("WordBreak"), false); }
    double gapX() const { return floatProp(QStringLiteral("GapX"), 2); }
    double gapY() const { return floatProp(QStringLiteral("GapY"), 1); }
    double lineSpacing() const { return floatProp(QStringLiteral("LineSpacing"), 2); }
    double paragraphGap() const { return floatProp(QStringLiteral("ParagraphGap"), 0); }
    double charSpacing() const { return floatProp(QStringLiteral("CharSpacing"), 0); }
    // 0, 90, 180 or 270 degrees counter-clockwise.
    int rotation() const;
    void setRotation(int degrees) { setIntProp(QStringLiteral("Rotation"), degrees); }

    bool allowExpressions() const { return boolProp(QStringLiteral("AllowExpressions"), true); }
    // Opening and closing delimiter, "[" and "]" unless the memo sets others.
    QPair<QString, QString> expressionDelimiters() const;
    bool allowHTMLTags() const { return boolProp(QStringLiteral("AllowHTMLTags"), false); }
    bool hideZeros() const { return boolProp(QStringLiteral("HideZeros"), false); }
    bool autoWidth() const { return boolProp(QStringLiteral("AutoWidth"), false); }
    bool clipped() const { return boolProp(QStringLiteral("Clipped"), true); }
    bool underlines() const { return boolProp(QStringLiteral("Underlines"), false); }
    // smDontStretch, smActualHeight, smMaxHeight (raw name).
    QString stretchMode() const
    {
        return prop(QStringLiteral("StretchMode"), QStringLiteral("smDontStretch"));
    }

    // DisplayFormat.*: the format for every expression without its own entry in formats().
    Frx::DisplayFormat displayFormat() const;
    void setDisplayFormat(const Frx::DisplayFormat& f);
    // The per-expression formats of the <Formats> list, in expression order; entries that
    // set nothing have isSet false.
    QList<Frx::DisplayFormat> formats() const;
    // The format for expression number i (0-based): formats()[i] when set, else displayFormat().
    Frx::DisplayFormat formatFor(int expressionIndex) const;

    static Frx::DisplayFormat readFormat(const TfrxComponent& c, const QString& prefix);
};
