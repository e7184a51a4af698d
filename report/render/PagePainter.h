#pragma once

#include "report/render/PreparedPage.h"

class QPainter;

// Draws prepared pages and objects onto any painter whose unit is one report pixel
// (1/96 inch) with the origin at the paper's top-left corner.
class PagePainter
{
public:
    static void paintPage(QPainter& painter, const PreparedPage& page);
    static void paintObject(QPainter& painter, const PreparedObject& object);

private:
    static void paintFrame(QPainter& painter, const PreparedObject& object);
    static void paintShape(QPainter& painter, const PreparedObject& object);
    static void paintLine(QPainter& painter, const PreparedObject& object);
    static void paintPicture(QPainter& painter, const PreparedObject& object);
};
