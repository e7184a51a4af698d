#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// Reading and writing the format's property values: numbers with a decimal comma or point,
// enumerations by name or ordinal, sets as integers or "[a,b]", colours as BGR integers
// (negative: system colours; 536870911: none), booleans, and string lists joined by CR LF.
class FrxValue
{
public:
    // "12,5", "12.5", " -2,84E-14 " -> double. ok is false for anything else.
    static double toFloat(const QString& text, bool* ok = nullptr);
    // Shortest spelling with a point, up to 15 significant digits, exponent as "1E-5".
    static QString fromFloat(double value);
    static int toInt(const QString& text, bool* ok = nullptr);

    // "True"/"False" in any case, "1"/"0", "-1".
    static bool toBool(const QString& text, bool def);
    static QString fromBool(bool value)
    {
        return value ? QStringLiteral("True") : QStringLiteral("False");
    }

    // Index of text in names (case-blind) or the ordinal given as a number; def otherwise.
    static int toEnum(const QString& text, const QStringList& names, int def);
    // Set as an integer of bits, or as "[name,name]" with names in bit order.
    static int toSet(const QString& text, const QStringList& names, int def);

    // Invalid QColor for "none"; system colours take the usual Windows defaults.
    static QColor toColor(const QString& text, const QColor& def = QColor());
    static QString fromColor(const QColor& color);

    // Numbers that the reader rewrites with a decimal point: the known numeric properties,
    // and the lines of the known numeric string lists.
    static bool isNumericProperty(const QString& name);
    static bool isNumericListProperty(const QString& name);
    // The reader's normalisation of one attribute value (unchanged unless numeric).
    static QString normalized(const QString& name, const QString& value);

    // Lines of a string list property (".Text" attributes): split at CR LF, CR or LF.
    static QStringList toStringList(const QString& text);
    static QString fromStringList(const QStringList& lines);
};
