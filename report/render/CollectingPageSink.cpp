#include "report/render/CollectingPageSink.h"

bool CollectingPageSink::addPage(const PreparedPage& page, QString*)
{
    m_list.push_back(page);
    ++m_pages;
    return true;
}

bool CollectingPageSink::finish(QString*)
{
    return true;
}

void CollectingPageSink::abort()
{
    m_list.clear();
}
