#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One printer as the printer system reports it.
struct PrinterStatus
{
    // printer-state values of IPP.
    enum State
    {
        Unknown = 0,
        Idle = 3,
        Processing = 4,
        Stopped = 5
    };

    QString name;
    bool isDefault = false;
    State state = Unknown;
    QStringList reasons; // printer-state-reasons, "none" left out
    QString message;     // printer-state-message
    bool accepting = false;
    QString makeAndModel;
    QList<int> resolutions; // dots per inch, the default first
    QStringList media;      // media-supported, PWG names
    QString defaultMedia;

    // "idle", "processing", "stopped" or "unknown".
    QString stateName() const;
    // A thermal label printer: its driver speaks a label language, or it lists only media
    // no wider than label stock.
    bool isLabelPrinter() const;
    // The printer's driver speaks a thermal label language (ZPL, EPL, CPCL …) and takes
    // raster pages as they are.
    bool hasLabelDriver() const;
    // Why a job cannot go to this printer now (stopped, not accepting jobs), in Chinese;
    // empty when it can.
    QString refusal() const;
};
