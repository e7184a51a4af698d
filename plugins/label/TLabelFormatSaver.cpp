#include "plugins/label/TLabelFormatSaver.h"

#include "common/TUApp.h"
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
        FFormatStr = FormatText(Report->SaveToData());
        SaveLabelFormat(SaveAddress(), error);
        return true;
    }
    const QString fileName = ChooseFileName(QApplication::activeModalWidget());
    if (fileName.isEmpty())
        return false;
    QString reason;
    if (!Report->SaveToFile(fileName, &reason)) {
        // Counting an unwritten file as saved would drop the changes silently.
        TUApp::ErrorMsgBox(SaveFailedText + QLatin1Char('\n') + reason);
        if (error)
            *error = SaveFailedText + QLatin1Char(' ') + reason;
        return false;
    }
    return true;
}

QString TLabelFormatSaver::SaveAddress() const
{
    const QString base = FWebUrl.isEmpty() ? FHost : FWebUrl;
    return base + QStringLiteral("/system/executeplugin");
}

nlohmann::ordered_json TLabelFormatSaver::SaveRequest() const
{
    nlohmann::ordered_json pluginData;
    pluginData["labelId"] = utf8(FLabelId);
    pluginData["version"] = utf8(FVersion);
    pluginData["prnFormat"] = utf8(FFormatStr);
    nlohmann::ordered_json request;
    request["labelId"] = utf8(FLabelId);
    request["plugin"] = utf8(SavePluginCode);
    request["pluginData"] = pluginData;
    request["token"] = utf8(FToken);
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
    const nlohmann::ordered_json answer = TQvrComService::ComService(address, 500, SaveRequest());
    qint64 status = 0;
    if (TQvrComService::StatusOf(answer, &status) && status == TQvrComService::StatusOk)
        return true;
    TUApp::MsgBox(SaveFailedText);
    if (error) {
        *error = SaveFailedText;
        const auto message = answer.is_object() ? answer.find("message") : answer.end();
        if (answer.is_object() && message != answer.end() && message->is_string())
            *error += QLatin1Char(' ') + QString::fromStdString(message->get<std::string>());
    }
    return false;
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
