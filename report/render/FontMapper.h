#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Maps the Windows font names of label formats to installed fonts with the same role
// (metric-compatible Liberation fonts, Noto CJK) so labels keep their layout. A Latin
// font always comes first: the PDF text layer keeps Latin runs only in a Latin font.
class FontMapper
{
public:
    // Family list for a Windows font name: the Latin stand-in, then the CJK stand-in.
    static QStringList families(const QString& windowsName);

    // Font of a label-format object: name, height in pixels at 96 dpi (negative: character
    // height, as formats store it) and the style bits (1 bold, 2 italic, 4 underline,
    // 8 strike-out).
    static QFont font(const QString& windowsName, double height, int styleBits);

    // Whether the bold face the font resolves to has stems no wider than its regular face
    // (a substitute whose bold face is not bold), so bold text must be thickened when drawn.
    static bool needsSyntheticBold(const QFont& font);
};
