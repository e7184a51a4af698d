#pragma once

#include <QString>

// The report function UpperNum: an amount in yuan in Chinese upper-case numerals, read
// digit by digit in fen from a 15-character field and tidied by fixed replacement pairs
// (壹佰元零伍分, 壹亿零壹万元整). Not the utility library's GetCapital, which keeps
// every zero and rounds half away from zero.
class TUpperNum
{
public:
    // Largest amount in fen the 15 positions hold.
    static constexpr qint64 MaxFen = 999999999999999;

    // The amount in words; 0 gives the empty text. Negative amounts, amounts above
    // MaxFen fen and values that are no number fail with a reason.
    static bool Convert(double number, QString* words, QString* error);

    // The amount in fen: number × 100 exactly, rounded to the nearest, ties to even.
    static qint64 ToFen(double number);
};
