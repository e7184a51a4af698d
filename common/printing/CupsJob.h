#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

// A print job handed to the printer system as a finished document, and its state.
class CupsJob
{
public:
    // job-state values of IPP.
    enum State
    {
        Unknown = 0,
        Pending = 3,
        Held = 4,
        Processing = 5,
        Stopped = 6,
        Canceled = 7,
        Aborted = 8,
        Completed = 9
    };

    struct Options
    {
        QString title;  // job-name: what queues and PDF printers' file names show
        QSizeF mediaMm; // the label's own size, width across the print head first
        int copies = 1;
        // The document's MIME type: our own PDF, or CUPS raster a label driver takes as is.
        QString format = QStringLiteral("application/pdf");
    };

    struct Status
    {
        State state = Unknown;
        QStringList reasons;        // job-state-reasons
        QStringList printerReasons; // the printer's reasons while the job was on it
        QString printerMessage;     // the printer's message, often the backend's words

        bool finished() const { return state >= Canceled; }
        bool failed() const { return state == Stopped || state == Canceled || state == Aborted; }
        // Why the job failed, in Chinese.
        QString failure() const;
    };

    // The options that make a printer receive exactly the document: media of the label's
    // size as a custom size, no scaling, no turning, the copies.
    static QStringList optionsFor(const Options& options);

    // Creates the job on printer, sends the document at path and closes the job. The job's
    // id, or 0 with a reason.
    static int submit(const QString& printer, const QString& path, const Options& options,
                      QString* error);
    // The job's state; false with a reason when the printer system does not know it.
    static bool status(int jobId, Status* out, QString* error);
};
