#pragma once

#include <QByteArray>
#include <QString>

class TfrxReport;
class TfrxComponent;

// Reads ".fr3" bytes into a report: an optional UTF-8 byte-order mark, an XML declaration
// with or without standalone, gzip-compressed files, character references, content after
// the root element ignored. Attribute values are kept as written, except numbers of known
// numeric properties, which get a decimal point. <Datasets> and <Variables> of the root go
// into the report's lists (their position is kept for writing).
class Fr3Reader
{
public:
    static bool read(const QByteArray& bytes, TfrxReport& report, QString* error);

    // Formats come from outside; real ones nest a few levels and inflate to a few
    // megabytes at most.
    static constexpr size_t MaxDepth = 512;
    static constexpr qsizetype MaxInflatedSize = 64 * 1024 * 1024;
};
