#pragma once

#include <QByteArray>

// Variables for a format's <Variables> list in which V0 uses V1 twice, V1 uses V2 twice and so
// on down to V<levels>, which is 1: evaluating V0 takes 2^levels lookups, the shape of a
// hostile format that is small to send and endless to prepare.
inline QByteArray fanOutVariables(int levels)
{
    QByteArray out;
    for (int i = 0; i < levels; ++i) {
        const QByteArray next = QByteArray::number(i + 1);
        out += "<item Name=\"V" + QByteArray::number(i) + "\" Value=\"&#60;V" + next +
               "&#62; + &#60;V" + next + "&#62;\"/>";
    }
    return out + "<item Name=\"V" + QByteArray::number(levels) + "\" Value=\"1\"/>";
}
