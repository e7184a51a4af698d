#include "plugins/label/TLabelFormatSaver.h"

#include "common/ui/TUAppUi.h"
#include "framework/TQvrComService.h"
#include "report/core/TfrxReport.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {
TLabelFormatSaver::FileNameChooser fileNameChooser;

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}
} // namespace

const QString TLabelFormatSaver::FileFilter = QStringLiteral("报表文件 (*.fr3)");
const QString TLabelFormatSaver::SavePluginCode = QStringLiteral("labelFormatSavePlugin");
const QString TLabelFormatSaver::SaveFailedText = QStringLiteral("报表保存失败!");

bool TLabelFormatSaver::frxDesignerSaveReport(TfrxReport* Report, bool SaveAs, QString* error)
{
    if (!Report)
        return false;
    if (!SaveAs) {
        m_formatStr = FormatText(Report->SaveToData());
        // Only a stored format counts: a failed upload keeps the designer's changes open.
        return SaveLabelFormat(SaveAddress(), error);
    }
    const QString fileName = ChooseFileName(QApplication::activeModalWidget());
    if (fileName.isEmpty())
        return false;
    QString reason;
    if (!Report->SaveToFile(fileName, &reason)) {
        // Counting an unwritten file as saved would drop the changes silently.
        TUAppUi::ErrorMsgBox(SaveFailedText + QLatin1Char('\n') + reason);
        if (error)
            *error = SaveFailedText + QLatin1Char(' ') + reason;
        return false;
    }
    return true;
}

QString TLabelFormatSaver::SaveAddress() const
{
    const QString base = webUrl.isEmpty() ? host : webUrl;
    return base + QStringLiteral("/system/executeplugin");
}

nlohmann::ordered_json TLabelFormatSaver::SaveRequest() const
{
    nlohmann::ordered_json pluginData;
    pluginData["labelId"] = utf8(labelId);
    pluginData["version"] = utf8(version);
    pluginData["prnFormat"] = utf8(m_formatStr);
    nlohmann::ordered_json request;
    request["labelId"] = utf8(labelId);
    request["plugin"] = utf8(SavePluginCode);
    request["pluginData"] = pluginData;
    request["token"] = utf8(token);
    return request;
}

QString TLabelFormatSaver::FormatText(const QByteArray& saved)
{
    QByteArray bytes = saved;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    QString out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype start = 0;
    const qsizetype n = text.size();
    // A line break at the very end closes the last line; it does not open an empty one.
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        out += QStringView(text).mid(start, end - start);
        out += QStringLiteral("\r\n");
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n &&
            text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return out;
}

void TLabelFormatSaver::SetFileNameChooser(FileNameChooser chooser)
{
    fileNameChooser = std::move(chooser);
}

bool TLabelFormatSaver::SaveLabelFormat(const QString& address, QString* error)
{
    // The designer shows one box with the reason and what can be done next.
    const nlohmann::ordered_json answer =
        TQvrComService::ComService(address, 500, SaveRequest(), false);
    qint64 status = 0;
    const bool hasStatus = TQvrComService::StatusOf(answer, &status);
    if (hasStatus && status == TQvrComService::StatusOk)
        return true;
    if (error)
        *error =
            SaveFailedText + QLatin1Char(' ') +
            FailureReason(hasStatus ? status : -1, TQvrComService::MemberText(answer, "message"));
    return false;
}

QString TLabelFormatSaver::FailureReason(qint64 status, const QString& message)
{
    struct Known
    {
        const char* marker;
        const char* words;
    };
    // The transfer's own reasons are libcurl's English; a person reads what they mean.
    static const Known known[] = {
        {"Could not resolve", "找不到业务服务器的地址"},
        {"Couldn't connect", "无法连接业务服务器（服务器没有运行或地址有误）"},
        {"Failed to connect", "无法连接业务服务器（服务器没有运行或地址有误）"},
        {"Connection refused", "无法连接业务服务器（服务器没有运行或地址有误）"},
        {"time limit", "业务服务器在限定时间内没有答完"},
        {"timed out", "业务服务器长时间没有应答（超时）"},
        {"Timeout", "业务服务器长时间没有应答（超时）"},
        {"larger than the limit", "业务服务器的应答过大"},
        {"Empty reply", "业务服务器断开了连接，没有应答"},
        {"Recv failure", "与业务服务器的连接中断"},
        {"Send failure", "与业务服务器的连接中断"},
        {"SSL", "与业务服务器的加密连接失败"},
    };
    for (const Known& k : known) {
        if (message.contains(QLatin1String(k.marker), Qt::CaseInsensitive))
            return QString::fromUtf8(k.words) + QStringLiteral("：") + message;
    }
    if (message.startsWith(QStringLiteral("服务器应答无法读取")))
        return message;
    const QString said = message.trimmed().isEmpty() ? QStringLiteral("没有说明原因") : message;
    if (status < 0)
        return QStringLiteral("业务服务器的应答没有状态：") + said;
    return QStringLiteral("业务服务器没有保存格式（状态 %1）：").arg(status) + said;
}

QString TLabelFormatSaver::ChooseFileName(QWidget* parent)
{
    if (fileNameChooser)
        return fileNameChooser(parent, FileFilter);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(FileFilter);
    dialog.selectFile(QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString name = dialog.selectedFiles().constFirst();
    // Confirming without a name hands back the folder; that counts as no name.
    return QFileInfo(name).isDir() ? QString() : name;
}
