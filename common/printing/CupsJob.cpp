#include "common/printing/CupsJob.h"

#include "common/printing/PrinterReasons.h"

#include <QFile>

#include <cups/cups.h>

#include <QRegularExpression>

#include <functional>
#include <memory>

namespace {

using IppPointer = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

QStringList keywords(ipp_attribute_t* attribute)
{
    QStringList list;
    const int count = attribute ? qMin(ippGetCount(attribute), 64) : 0;
    for (int i = 0; i < count; ++i) {
        if (const char* value = ippGetString(attribute, i, nullptr))
            list << QString::fromUtf8(value);
    }
    return list;
}

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// Millimetres as a CUPS size figure: at most two decimals, no trailing zeros.
QString figure(double mm)
{
    return QString::number(qRound(mm * 100) / 100.0, 'f', 2)
        .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

QString CupsJob::Status::failure() const
{
    QString why = state == Canceled  ? QStringLiteral("打印任务已被取消")
                  : state == Aborted ? QStringLiteral("打印任务已中止")
                                     : QStringLiteral("打印任务已停止");
    QStringList all = printerReasons;
    all += reasons;
    const QString reasonText = PrinterReasons::join(all);
    if (!reasonText.isEmpty())
        why += QStringLiteral("（%1）").arg(reasonText);
    if (!printerMessage.isEmpty())
        why += QStringLiteral("：%1").arg(printerMessage);
    return why;
}

QStringList CupsJob::optionsFor(const Options& options)
{
    QStringList list;
    if (options.mediaMm.width() > 0 && options.mediaMm.height() > 0) {
        // A custom size names width and length as the label has them, so a driver feeding
        // labels short edge first still gets the label the right way round.
        list << QStringLiteral("media=Custom.%1x%2mm")
                    .arg(figure(options.mediaMm.width()), figure(options.mediaMm.height()));
    }
    list << QStringLiteral("print-scaling=none") << QStringLiteral("fit-to-page=false")
         << QStringLiteral("orientation-requested=3") << QStringLiteral("pdfAutoRotate=false")
         << QStringLiteral("copies=%1").arg(qMax(1, options.copies))
         // Copies of a run come as whole runs, one label sequence after the other.
         << QStringLiteral("collate=true");
    return list;
}

int CupsJob::submit(const QString& printer, const QString& path, const Options& options,
                    QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return 0;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取打印文件%1：%2").arg(path, file.errorString()));

    cups_option_t* cupsOptions = nullptr;
    int count = 0;
    for (const QString& option : optionsFor(options)) {
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        count = cupsAddOption(option.left(equals).toUtf8().constData(),
                              option.mid(equals + 1).toUtf8().constData(), count, &cupsOptions);
    }
    const std::unique_ptr<cups_option_t, std::function<void(cups_option_t*)>> held(
        cupsOptions, [count](cups_option_t* o) { cupsFreeOptions(count, o); });

    const QByteArray name = printer.toUtf8();
    const QByteArray title = options.title.toUtf8();
    const int jobId =
        cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), count, cupsOptions);
    if (jobId <= 0)
        return fail(QStringLiteral("打印机“%1”拒绝了打印任务：%2").arg(printer, lastError()));

    const QByteArray format = options.format.toUtf8();
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), jobId, title.constData(),
                          format.constData(), 1) != HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        return fail(QStringLiteral("无法向打印机“%1”发送打印文件：%2").arg(printer, lastError()));
    }
    // Sent in slices: a long run's file never sits in memory as a whole.
    constexpr qint64 Slice = 256 * 1024;
    bool sent = true;
    while (sent && !file.atEnd()) {
        const QByteArray bytes = file.read(Slice);
        if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
            break;
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) ==
               HTTP_STATUS_CONTINUE;
    }
    const bool complete = sent && file.atEnd();
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE ||
        !complete) {
        const QString reason = lastError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        return fail(QStringLiteral("打印机“%1”未接受打印文件：%2").arg(printer, reason));
    }
    return jobId;
}

bool CupsJob::status(int jobId, Status* out, QString* error)
{
    static const char* const requested[] = {
        "job-state", "job-state-reasons", "job-printer-state-message", "job-printer-state-reasons"};
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", jobId);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(requested)), nullptr, requested);
    const IppPointer answer(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"), &ippDelete);
    if (!answer || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (error)
            *error = QStringLiteral("无法查询打印任务%1：%2").arg(jobId).arg(lastError());
        return false;
    }
    Status status;
    if (ipp_attribute_t* state = ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM)) {
        const int value = ippGetInteger(state, 0);
        if (value >= Pending && value <= Completed)
            status.state = State(value);
    }
    status.reasons = keywords(ippFindAttribute(answer.get(), "job-state-reasons", IPP_TAG_KEYWORD));
    status.printerReasons =
        keywords(ippFindAttribute(answer.get(), "job-printer-state-reasons", IPP_TAG_KEYWORD));
    if (ipp_attribute_t* message =
            ippFindAttribute(answer.get(), "job-printer-state-message", IPP_TAG_TEXT)) {
        if (const char* text = ippGetString(message, 0, nullptr))
            status.printerMessage = QString::fromUtf8(text);
    }
    *out = status;
    return true;
}
