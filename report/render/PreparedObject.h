#pragma once

#include "report/core/FrxTypes.h"
#include "report/render/BarcodeDrawer.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>

#include <memory>

// One object of a prepared page, with every expression already evaluated and its box in
// page coordinates (report pixels from the paper's top-left corner). Holds no reference
// to the report model, so prepared pages outlive the layout run that made them.
struct PreparedObject
{
    enum class Kind
    {
        Memo,
        Barcode,
        Picture,
        Line,
        Shape
    };
    // The format's own value types: a prepared object copies values, never model objects.
    using ShapeKind = Frx::ShapeKind;
    using HAlign = Frx::HAlign;
    using VAlign = Frx::VAlign;

    struct Line
    {
        QColor color = Qt::black;
        double width = 1;
        Qt::PenStyle style = Qt::SolidLine;
        bool doubleLine = false;
    };

    struct Frame
    {
        int sides = 0;                 // 1 left, 2 right, 4 top, 8 bottom
        Line line;                     // the frame's own line: outlines of lines and shapes
        Line left, right, top, bottom; // each side may differ from the frame's line
        double shadowWidth = 0;        // 0: no drop shadow
        QColor shadowColor = Qt::black;

        // The same line on every side.
        void setLine(const Line& l) { line = left = right = top = bottom = l; }
    };

    struct Memo
    {
        QString text;
        QFont font;
        QString fontName; // the format's font name: its line box lays the text out
        QColor color = Qt::black;
        HAlign hAlign = HAlign::Left;
        VAlign vAlign = VAlign::Top;
        bool wordWrap = true;
        bool html = false; // <b>, <i>, <u>, <s> and <br> tags in the text
        double gapX = 2;
        double gapY = 1;
        double lineSpacing = 2;
        double charSpacing = 0;
        int rotation = 0;
        bool clipped = true; // text stays inside the box
    };

    struct Arrows
    {
        bool atStart = false;
        bool atEnd = false;
        double length = 20;
        double width = 5;
        bool solid = true;
    };

    struct Picture
    {
        QImage image;
        bool stretched = true;
        bool keepAspectRatio = true;
        bool center = false;
        int rotation = 0; // 0, 90, 180 or 270 degrees counter-clockwise, already in image
    };

    Kind kind = Kind::Memo;
    QString name;
    QRectF rect;
    QColor fill;    // background colour; invalid: transparent
    QBrush pattern; // hatch or gradient over the background; Qt::NoBrush: none
    Frame frame;

    Memo memo;
    std::shared_ptr<const BarcodeDrawer> barcode;
    int barcodeRotation = 0;
    Picture picture;
    QLineF line; // line objects: from the start point to the end point
    Arrows arrows;
    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 0;
};
