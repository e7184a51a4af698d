#pragma once

#include "report/render/PreparedPage.h"

#include <QString>

// Where prepared pages go, one at a time, so a long run never holds all its pages: a PDF
// file, PNG files, a printer or a list for the preview.
class PageSink
{
public:
    virtual ~PageSink() = default;

    // Draws one page; false with a reason when the output cannot take it.
    virtual bool addPage(const PreparedPage& page, QString* error) = 0;
    // Completes the output; only now does a file appear under its final name.
    virtual bool finish(QString* error) = 0;
    // Drops everything written so far; no partial output stays behind.
    virtual void abort() = 0;

    int pageCount() const { return m_pages; }
    // Whether pages stay in memory after addPage (they count against the job's memory).
    virtual bool keepsPages() const { return false; }
    // Dots per inch the pages are drawn at; 0 when not known in advance (pictures are then
    // kept fine enough for any printer).
    virtual double resolution() const { return 0; }

protected:
    int m_pages = 0;
};
