#include "tools/labelrender/LabelRenderCommand.h"

#include "common/BoundedJson.h"
#include "plugins/label/TLabelBinding.h"
#include "plugins/label/TReportFunctions.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxReport.h"
#include "report/print/ReportPrinter.h"
#include "report/render/ReportEngine.h"
#include "tools/labelrender/RequestSkeleton.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <nlohmann/json.hpp>

QString LabelRenderCommand::usage()
{
    return QStringLiteral(
        "usage: labelrender --report label.fr3 [--request request.json]\n"
        "                   [--out out.pdf|out.png] [--dpi N] [--printer NAME] [--copies N]\n"
        "       labelrender --report label.fr3 --print-request\n"
        "       labelrender --help\n"
        "  --request  the label request (printData, variables); without it every data\n"
        "             source of the format gets one empty record\n"
        "  --print-request  write a request skeleton for the format (its data sources,\n"
        "             their fields, its variables) as JSON that --request accepts\n"
        "  --out      output file; the extension picks PDF or PNG (several pages as PNG\n"
        "             give out-1.png, out-2.png, ...)\n"
        "  --dpi      resolution of PNG output (default 300)\n"
        "  --printer  print to this printer (\"default\" for the system's default)\n"
        "  --copies   copies when printing (default 1)\n"
        "  --picture-folder DIR  a folder the format's script may load picture files\n"
        "             from (Picture.LoadFromFile); repeatable, none by default\n"
        "  --picture-host ORIGIN  an origin (http://host:port) LoadImageToView may\n"
        "             fetch from; repeatable, none by default\n"
        "  -h, --help show this text\n");
}

bool LabelRenderCommand::parse(const QStringList& arguments, Options* options, QString* error) const
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        auto value = [&](QString* out) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            *out = arguments[++i];
            return true;
        };
        QString text;
        if (arg == QLatin1String("--report")) {
            if (!value(&options->report))
                return false;
        } else if (arg == QLatin1String("--request")) {
            if (!value(&options->request))
                return false;
        } else if (arg == QLatin1String("--out")) {
            if (!value(&options->out))
                return false;
        } else if (arg == QLatin1String("--printer")) {
            if (!value(&options->printer))
                return false;
        } else if (arg == QLatin1String("--picture-folder")) {
            if (!value(&text))
                return false;
            options->pictureFolders << text;
        } else if (arg == QLatin1String("--picture-host")) {
            if (!value(&text))
                return false;
            options->pictureHosts << text;
        } else if (arg == QLatin1String("--print-request")) {
            options->printRequest = true;
        } else if (arg == QLatin1String("--dpi")) {
            bool ok = false;
            if (!value(&text))
                return false;
            options->dpi = text.toDouble(&ok);
            if (!ok || options->dpi < 1 || options->dpi > 2400) {
                *error =
                    QStringLiteral("--dpi takes a number from 1 to 2400, not \"%1\"").arg(text);
                return false;
            }
        } else if (arg == QLatin1String("--copies")) {
            bool ok = false;
            if (!value(&text))
                return false;
            options->copies = text.toInt(&ok);
            if (!ok || options->copies < 1) {
                *error =
                    QStringLiteral("--copies takes a whole number from 1, not \"%1\"").arg(text);
                return false;
            }
        } else {
            *error = QStringLiteral("unknown argument \"%1\"").arg(arg);
            return false;
        }
    }
    if (options->report.isEmpty()) {
        *error = QStringLiteral("--report is required");
        return false;
    }
    if (options->out.isEmpty() && options->printer.isEmpty() && !options->printRequest) {
        *error = QStringLiteral("--out or --printer is required");
        return false;
    }
    const QString suffix = QFileInfo(options->out).suffix().toLower();
    if (!options->out.isEmpty() && suffix != QLatin1String("pdf") &&
        suffix != QLatin1String("png")) {
        *error = QStringLiteral("--out must end in .pdf or .png: \"%1\"").arg(options->out);
        return false;
    }
    return true;
}

int LabelRenderCommand::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        out << usage();
        return Ok;
    }
    Options options;
    QString error;
    if (!parse(arguments, &options, &error)) {
        err << "labelrender: " << error << "\n" << usage();
        return Usage;
    }
    auto fail = [&err](const QString& reason) {
        err << "labelrender: " << reason << "\n";
        return Failed;
    };

    if (!QFileInfo(options.report).isFile())
        return fail(QStringLiteral("label format %1 does not exist").arg(options.report));

    TfrxReport report;
    // Label formats call the functions the label plug-in offers.
    if (!TReportFunctions::Install(report, &error, TPictureHosts(QString(), options.pictureHosts)))
        return fail(error);
    TClientDataSet master;
    TLabelBinding binding(report);
    TLabelBinding::Json request;
    bool haveRequest = false;
    if (!options.request.isEmpty()) {
        QFile file(options.request);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read request %1: %2")
                            .arg(options.request, file.errorString()));
        const QByteArray bytes = file.readAll();
        QString jsonError;
        if (!BoundedJson::parse(bytes, &request, &jsonError))
            return fail(QStringLiteral("request %1: %2").arg(options.request, jsonError));
        if (!request.is_object())
            return fail(QStringLiteral("request %1 is not a JSON object").arg(options.request));
        haveRequest = true;
        QString step;
        const auto printData = request.find("printData");
        if (!binding.BindDataBlocks(printData == request.end() ? nullptr : &*printData, master,
                                    &step, &error)) {
            return fail(
                QStringLiteral("request %1, data block %2: %3").arg(options.request, step, error));
        }
    }
    if (!report.LoadFromFile(options.report, &error))
        return fail(QStringLiteral("cannot load label format %1: %2").arg(options.report, error));
    if (haveRequest) {
        const auto variables = request.find("variables");
        if (!binding.SetVariables(variables == request.end() ? nullptr : &*variables, &error))
            return fail(QStringLiteral("request %1, variables: %2").arg(options.request, error));
    }
    RequestSkeleton skeleton(report);
    if (options.printRequest) {
        out << QString::fromStdString(skeleton.request().dump(
                   2, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
            << "\n";
        return Ok;
    }
    // Without a request the layout shows with empty data rather than failing on it.
    QStringList bindWarnings;
    if (!haveRequest)
        skeleton.bindEmptyData(report, &bindWarnings);
    for (const QString& warning : bindWarnings)
        err << "labelrender: warning: " << warning << "\n";

    ReportEngine engine(report);
    engine.setPictureFolders(PictureFolders(options.pictureFolders));
    auto engineFailure = [&] {
        QStringList reasons = engine.errors();
        if (reasons.isEmpty())
            reasons << engine.errorString();
        return fail(reasons.join(QStringLiteral("\nlabelrender: ")));
    };

    if (!options.out.isEmpty()) {
        const bool pdf =
            QFileInfo(options.out).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
        QStringList files;
        const bool ok = pdf ? engine.exportPdf(options.out)
                            : engine.exportPng(options.out, options.dpi, &files);
        if (!ok)
            return engineFailure();
        for (const QString& warning : engine.warnings())
            err << "labelrender: warning: " << warning << "\n";
    }
    if (!options.printer.isEmpty()) {
        const bool useDefault =
            options.printer.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;
        report.SetPrinterName(useDefault ? QString() : options.printer);
        report.SetCopies(options.copies);
        report.SetShowDialog(false);
        if (!ReportPrinter(engine).Print())
            return engineFailure();
    }
    return Ok;
}
