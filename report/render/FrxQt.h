#pragma once

#include "report/core/FrxTypes.h"

#include <QFont>

// Format values in Qt's terms, shared by the renderer and the designer so both show a
// label with the same fonts and lines.
namespace FrxQt {

// The installed font that stands for the format's font (Windows names mapped).
QFont font(const Frx::Font& font);
Qt::PenStyle penStyle(Frx::FrameStyle style);

} // namespace FrxQt
