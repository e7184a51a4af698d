#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

class QWidget;
class TfrxReport;

// The designer's save hook of the label plug-in: Save uploads the label format to the
// business server ("labelFormatSavePlugin"), Save As writes a local ".fr3" file chosen in a
// save-file dialog. The plug-in fills in the request's values and hands
// frxDesignerSaveReport to the designer as its OnSaveReport callback.
class TLabelFormatSaver
{
public:
    // Asks for the file name of Save As; an empty result means cancelled. Tests install one
    // instead of the file dialog.
    using FileNameChooser = std::function<QString(QWidget* parent, const QString& filter)>;

    // The file-type entry of the dialog ("报表文件|*.fr3": the name, then the pattern).
    static const QString FileFilter;
    static const QString SavePluginCode; // "labelFormatSavePlugin"
    static const QString SaveFailedText; // "报表保存失败!"

    QString webUrl;
    QString host;
    QString labelId;
    QString version;
    QString token;

    // True when the report counts as saved: after Save only when the server stored it
    // (status 200), after Save As only when a file was written. A failed upload shows no box
    // (the designer asks what to do next) and leaves its reason in error: the lead
    // SaveFailedText, then the server's message or what went wrong with the transfer.
    bool frxDesignerSaveReport(TfrxReport* Report, bool SaveAs, QString* error = nullptr);

    // The definition text of the last Save.
    const QString& FormatStr() const { return m_formatStr; }

    // webUrl when set, else host, followed by "/system/executeplugin".
    QString SaveAddress() const;
    nlohmann::ordered_json SaveRequest() const;
    // Saved report bytes as the server keeps them: UTF-8 without byte-order mark, every
    // line ended by CR LF.
    static QString FormatText(const QByteArray& saved);
    // Why an upload failed, in words a person understands, the detail after them; status
    // -1 when the answer had none.
    static QString FailureReason(qint64 status, const QString& message);

    static void SetFileNameChooser(FileNameChooser chooser);

private:
    bool SaveLabelFormat(const QString& address, QString* error);
    static QString ChooseFileName(QWidget* parent);

    QString m_formatStr;
};
