#pragma once

#include "report/render/PreparedObject.h"

#include <QList>
#include <QString>
#include <QTextLayout>

class QPainter;

// Lays out and draws the text of a memo: gaps, word wrap, line spacing, alignment
// (justified included), rotation in quarter turns and the simple formatting tags.
class TextPainter
{
public:
    // Draws memo's text inside box, clipped to it.
    static void paint(QPainter& painter, const PreparedObject::Memo& memo, const QRectF& box);

    // Width of the longest line unwrapped (gaps included), for memos that size to their text.
    static double naturalWidth(const PreparedObject::Memo& memo);

    // Baselines of the laid-out lines from the box's top (gaps included), top-aligned.
    static QList<double> baselines(const PreparedObject::Memo& memo, double width);

    // Height the text needs at the given width (gaps included), for stretching bands.
    static double neededHeight(const PreparedObject::Memo& memo, double width);

    // Splits text with <b>, <i>, <u>, <s>, <br> tags into plain text and format ranges.
    static QString stripTags(const QString& text, const QFont& base,
                             QList<QTextLayout::FormatRange>* formats);
};
