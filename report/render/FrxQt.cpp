#include "report/render/FrxQt.h"

#include "report/render/FontMapper.h"

namespace FrxQt {

QFont font(const Frx::Font& font)
{
    const int style = (font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0) |
                      (font.strikeOut ? 8 : 0);
    return FontMapper::font(font.name, font.height, style);
}

Qt::PenStyle penStyle(Frx::FrameStyle style)
{
    switch (style) {
    case Frx::FrameStyle::Dash:
        return Qt::DashLine;
    case Frx::FrameStyle::Dot:
    case Frx::FrameStyle::AltDot:
        return Qt::DotLine;
    case Frx::FrameStyle::DashDot:
        return Qt::DashDotLine;
    case Frx::FrameStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case Frx::FrameStyle::Solid:
    case Frx::FrameStyle::Double:
    case Frx::FrameStyle::Square:
        break;
    }
    return Qt::SolidLine;
}

} // namespace FrxQt
