#pragma once

#include "report/core/TfrxVariables.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TfrxReport;

// What a save keeps of the label format the server sent: its own variable defaults and data
// entries. The request's variable values and data sources are for the design view and the
// preview only; a variable the user changed in the designer keeps the user's value.
class FormatDefaults
{
public:
    // formatStr: the format as fetched (empty or "null" for a new label); bound: the report
    // after the request's data and variables were bound to it.
    FormatDefaults(const QString& formatStr, const TfrxReport& bound);

    // A copy of designed as it is to be stored: variables the request set and the user left
    // alone are back at the format's values (or gone when the format had none), and the data
    // entries are the format's plus the request's sources the layout uses.
    std::unique_ptr<TfrxReport> storable(const TfrxReport& designed) const;
    QByteArray storableData(const TfrxReport& designed) const;

private:
    void restoreVariables(TfrxVariables& vars) const;
    static bool usesSource(const TfrxReport& report, const QString& name);

    TfrxVariables m_original;
    TfrxVariables m_bound;
};
