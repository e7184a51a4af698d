#pragma once

#include "report/render/PageSink.h"

#include <vector>

// Keeps every page in memory, for the preview and for printing a prepared report.
class CollectingPageSink : public PageSink
{
public:
    bool addPage(const PreparedPage& page, QString* error) override;
    bool finish(QString* error) override;
    void abort() override;
    bool keepsPages() const override { return true; }

    std::vector<PreparedPage> takePages() { return std::move(m_list); }

private:
    std::vector<PreparedPage> m_list;
};
