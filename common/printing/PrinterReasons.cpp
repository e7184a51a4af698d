#include "common/printing/PrinterReasons.h"

#include <QHash>

namespace PrinterReasons {

namespace {

// RFC 8011 and PWG 5100.9 keywords; the suffixes -error, -warning, -report only grade them.
QString base(QString keyword)
{
    for (const char* suffix : {"-error", "-warning", "-report"}) {
        if (keyword.endsWith(QLatin1String(suffix))) {
            keyword.chop(int(qstrlen(suffix)));
            break;
        }
    }
    return keyword;
}

const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> words{
        {QStringLiteral("paused"), QStringLiteral("打印机已暂停")},
        {QStringLiteral("media-empty"), QStringLiteral("缺纸")},
        {QStringLiteral("media-needed"), QStringLiteral("需要装纸")},
        {QStringLiteral("media-low"), QStringLiteral("纸张不足")},
        {QStringLiteral("media-jam"), QStringLiteral("卡纸")},
        {QStringLiteral("door-open"), QStringLiteral("舱门打开")},
        {QStringLiteral("cover-open"), QStringLiteral("机盖打开")},
        {QStringLiteral("offline"), QStringLiteral("打印机离线")},
        {QStringLiteral("shutdown"), QStringLiteral("打印机已关机")},
        {QStringLiteral("connecting-to-device"), QStringLiteral("正在连接打印机")},
        {QStringLiteral("timed-out"), QStringLiteral("连接打印机超时")},
        {QStringLiteral("toner-empty"), QStringLiteral("碳粉耗尽")},
        {QStringLiteral("toner-low"), QStringLiteral("碳粉不足")},
        {QStringLiteral("marker-supply-empty"), QStringLiteral("耗材耗尽")},
        {QStringLiteral("marker-supply-low"), QStringLiteral("耗材不足")},
        {QStringLiteral("marker-waste-full"), QStringLiteral("废料仓已满")},
        {QStringLiteral("input-tray-missing"), QStringLiteral("纸盒缺失")},
        {QStringLiteral("output-area-full"), QStringLiteral("出纸口已满")},
        {QStringLiteral("output-tray-missing"), QStringLiteral("出纸托盘缺失")},
        {QStringLiteral("spool-area-full"), QStringLiteral("打印队列空间已满")},
        {QStringLiteral("stopped-partly"), QStringLiteral("打印机部分停止")},
        {QStringLiteral("stopping"), QStringLiteral("打印机正在停止")},
        {QStringLiteral("moving-to-paused"), QStringLiteral("打印机正在暂停")},
        {QStringLiteral("fuser-over-temp"), QStringLiteral("定影器过热")},
        {QStringLiteral("fuser-under-temp"), QStringLiteral("定影器温度不足")},
        {QStringLiteral("interlock-open"), QStringLiteral("安全锁打开")},
        {QStringLiteral("developer-empty"), QStringLiteral("显影剂耗尽")},
        {QStringLiteral("opc-near-eol"), QStringLiteral("感光鼓即将耗尽")},
        {QStringLiteral("cups-missing-filter"), QStringLiteral("缺少打印驱动的过滤程序")},
        {QStringLiteral("cups-insecure-filter"), QStringLiteral("打印驱动的过滤程序不安全")},
        {QStringLiteral("other"), QStringLiteral("打印机故障")},
        // job-state-reasons
        {QStringLiteral("job-canceled-by-user"), QStringLiteral("任务已被取消")},
        {QStringLiteral("job-canceled-by-operator"), QStringLiteral("任务已被管理员取消")},
        {QStringLiteral("job-canceled-at-device"), QStringLiteral("任务已在打印机上取消")},
        {QStringLiteral("aborted-by-system"), QStringLiteral("任务已被打印系统中止")},
        {QStringLiteral("document-format"), QStringLiteral("打印机不支持该文档格式")},
        {QStringLiteral("document-format-error"), QStringLiteral("文档格式错误")},
        {QStringLiteral("document-unprintable"), QStringLiteral("文档无法打印")},
        {QStringLiteral("unsupported-document-format"), QStringLiteral("打印机不支持该文档格式")},
        {QStringLiteral("job-hold-until-specified"), QStringLiteral("任务被保留")},
        {QStringLiteral("printer-stopped"), QStringLiteral("打印机已停止")},
        {QStringLiteral("job-stopped"), QStringLiteral("任务已停止")},
    };
    return words;
}

// Reasons that only narrate the job's progress, nothing a person must mend.
bool narrative(const QString& keyword)
{
    static const QStringList words{QStringLiteral("none"),
                                   QStringLiteral("job-incoming"),
                                   QStringLiteral("job-printing"),
                                   QStringLiteral("job-queued"),
                                   QStringLiteral("job-transforming"),
                                   QStringLiteral("job-completed-successfully"),
                                   QStringLiteral("job-data-insufficient"),
                                   QStringLiteral("processing-to-stop-point"),
                                   QStringLiteral("job-queued-for-marker")};
    return words.contains(keyword);
}

} // namespace

QString text(const QString& keyword)
{
    const auto found = table().constFind(base(keyword));
    return found == table().constEnd() ? keyword : *found;
}

QString join(const QStringList& keywords)
{
    QStringList words;
    for (const QString& keyword : keywords) {
        if (narrative(keyword))
            continue;
        const QString word = text(keyword);
        if (!words.contains(word))
            words << word;
    }
    return words.join(QStringLiteral("、"));
}

} // namespace PrinterReasons
