#pragma once

#include "report/render/PreparedObject.h"

#include <QSizeF>

#include <vector>

// One finished page: its paper size (millimetres, already turned for landscape) and its
// objects in drawing order. Printer, preview and file exports all draw these.
struct PreparedPage
{
    QSizeF paperSize{210, 297};
    std::vector<PreparedObject> objects;
};
