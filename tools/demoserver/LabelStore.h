#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

// The demo server's label formats: "<labelId>.fr3" files, read from the store folder
// first (saved formats) and then from the labels folder (the shipped samples).
class LabelStore
{
public:
    // One label the demo page offers.
    struct Entry
    {
        QString labelId;
        QString description; // the format's own description, empty when it has none
        QByteArray sample;   // "<labelId>.sample.json" beside the format: data and variables
    };

    LabelStore(const QString& labelsDir, const QString& storeDir);

    // Identifiers become file names: letters, digits, "_", "-" and inner "." only.
    static bool isValidName(const QString& name);

    // An unknown label gives an empty format and one copy; false only for a bad id or a
    // file that cannot be read.
    bool load(const QString& labelId, QString* format, int* copies, QString* error) const;
    // Writes the format as "<labelId>.fr3" and its version as "<labelId>.version".
    bool save(const QString& labelId, const QString& version, const QString& format,
              QString* error);

    // Every label in either folder, by identifier.
    QList<Entry> list() const;

private:
    QString findFormat(const QString& labelId) const;

    QString m_labelsDir;
    QString m_storeDir;
    mutable std::mutex m_mutex;
};
