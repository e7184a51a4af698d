#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The labelrender command: loads a label format, binds a label request's data and
// variables to it the way the label plug-in does, and writes a PDF or PNG files or
// prints. Without a request the layout is shown with one empty record per data source the
// format names; --print-request writes a request skeleton for the format instead. Failures
// go to the error stream with their reason; the exit code says whether the run worked.
class LabelRenderCommand
{
public:
    enum ExitCode
    {
        Ok = 0,
        Failed = 1,
        Usage = 2
    };

    // arguments without the program name.
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

private:
    struct Options
    {
        QString report;
        QString request;
        QString out;
        QString printer;
        double dpi = 300;
        int copies = 1;
        bool printRequest = false;
        QStringList pictureFolders;
        QStringList pictureHosts;
    };

    bool parse(const QStringList& arguments, Options* options, QString* error) const;
    static QString usage();
};
