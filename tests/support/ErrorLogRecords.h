#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The records of a FerrovaneError.Log as tests check them: each record's position line and
// its reason text, in file order. The file is in the narrow code page, records are
// separated by an empty line.
class ErrorLogRecords
{
public:
    using Record = QPair<QString, QString>; // position, reason
    using List = QList<Record>;

    // Every complete record of the log at path; empty when the file is missing.
    static List read(const QString& path);
};
