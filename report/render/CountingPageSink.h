#pragma once

#include "report/render/PageSink.h"

// Counts pages and drops them: the first pass of a report that prints TotalPages#.
class CountingPageSink : public PageSink
{
public:
    bool addPage(const PreparedPage&, QString*) override
    {
        ++m_pages;
        return true;
    }
    bool finish(QString*) override { return true; }
    void abort() override {}
};
