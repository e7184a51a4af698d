#pragma once

#include <QByteArray>
#include <QString>

// Percent-decoding of a form-encoded request body, the whole body at once: each body byte is
// one character (code points 0 to 255), "+" is a space, "%%" a percent sign, "%XY" the byte
// XY; characters from 128 up count as their UTF-8 bytes; the bytes are read as UTF-8.
class TFormText
{
public:
    // False with the reason in error for a "%" without two hexadecimal digits behind it.
    static bool Decode(const QByteArray& body, QString* text, QString* error);
};
