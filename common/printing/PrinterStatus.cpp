#include "common/printing/PrinterStatus.h"

#include "common/printing/PrinterReasons.h"

#include <QRegularExpression>

QString PrinterStatus::stateName() const
{
    switch (state) {
    case Idle:
        return QStringLiteral("idle");
    case Processing:
        return QStringLiteral("processing");
    case Stopped:
        return QStringLiteral("stopped");
    case Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

bool PrinterStatus::hasLabelDriver() const
{
    // The label-language drivers CUPS and printer makers ship name the language or the make.
    static const QRegularExpression labelDriver(
        QStringLiteral("\\b(zebra|zpl|epl[12]?|cpcl|dymo|intellitech|datamax)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return labelDriver.match(makeAndModel).hasMatch();
}

bool PrinterStatus::isLabelPrinter() const
{
    if (hasLabelDriver())
        return true;
    // PWG media names end in the size: "oe_4x6-label_4x6in", "om_custom_80x50mm".
    static const QRegularExpression size(QStringLiteral("_([0-9.]+)x([0-9.]+)(mm|in)$"));
    bool any = false;
    for (const QString& name : media) {
        const QRegularExpressionMatch m = size.match(name);
        if (!m.hasMatch())
            continue;
        const double perUnit = m.captured(3) == QLatin1String("in") ? 25.4 : 1.0;
        const double narrow = qMin(m.captured(1).toDouble(), m.captured(2).toDouble()) * perUnit;
        // Label stock is at most 4.65 in (118 mm) across; office paper is not.
        if (narrow > 118.5)
            return false;
        any = true;
    }
    return any;
}

QString PrinterStatus::refusal() const
{
    QString why;
    if (state == Stopped)
        why = QStringLiteral("打印机“%1”已暂停").arg(name);
    else if (!accepting)
        why = QStringLiteral("打印机“%1”不接受打印任务").arg(name);
    else
        return QString();
    const QString reasonText = PrinterReasons::join(reasons);
    if (!reasonText.isEmpty() && reasonText != PrinterReasons::text(QStringLiteral("paused")))
        why += QStringLiteral("（%1）").arg(reasonText);
    if (!message.isEmpty())
        why += QStringLiteral("：%1").arg(message);
    return why;
}
