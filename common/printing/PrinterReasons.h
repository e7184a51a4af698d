#pragma once

#include <QString>
#include <QStringList>

// printer-state-reasons and job-state-reasons in Chinese words for the people at the page.
namespace PrinterReasons {

// One keyword ("media-empty-error" …) in Chinese; the keyword itself when unknown.
QString text(const QString& keyword);
// The reasons that say something (not "none", not plain reports of jobs), joined with "、".
QString join(const QStringList& keywords);

} // namespace PrinterReasons
