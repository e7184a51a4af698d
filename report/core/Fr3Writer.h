#pragma once

#include <QByteArray>

class TfrxReport;

// Writes a report as ".fr3" text in the format's own style: the header
// <?xml version="1.0" encoding="utf-8" standalone="no"?>, two-space indentation, CR LF
// after every line, character references only for < > " & CR LF.
class Fr3Writer
{
public:
    static QByteArray write(const TfrxReport& report);
};
