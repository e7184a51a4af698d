#include "tests/support/PdfFileQueue.h"

#include <QProcess>
#include <QTest>

namespace PdfFileQueue {

namespace {

QString outputOf(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

bool isSetUp()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), QStringLiteral("PDFFile")});
    return lpstat.waitForFinished(10000) && lpstat.exitStatus() == QProcess::NormalExit &&
           lpstat.exitCode() == 0;
}

QString outputPath()
{
    return QStringLiteral("/var/spool/ferrovane-print/out.pdf");
}

QString waitForOutput(const QString& marker)
{
    for (int i = 0; i < 300; ++i) {
        // An older job's file may still be in place until the queue is empty.
        if (outputOf(QStringLiteral("lpstat"), {QStringLiteral("-o"), QStringLiteral("PDFFile")})
                .trimmed()
                .isEmpty()) {
            const QString text =
                outputOf(QStringLiteral("pdftotext"), {outputPath(), QStringLiteral("-")});
            if (text.contains(marker))
                return text + outputOf(QStringLiteral("pdfinfo"), {outputPath()});
        }
        QTest::qWait(100);
    }
    return QString();
}

} // namespace PdfFileQueue
