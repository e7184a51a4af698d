#include "plugins/label/TReportFunctions.h"

#include "plugins/label/THttpGet.h"
#include "plugins/label/TUpperNum.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"

#include <QBuffer>

const QString TReportFunctions::Category = QStringLiteral("自定义函数");

const QList<TReportFunctions::Declaration>& TReportFunctions::Declarations()
{
    static const QList<Declaration> declarations = {
        {QStringLiteral("function UpperNum(number:Real):String"),
         QStringLiteral("人民币大写金额转换函数")},
        {QStringLiteral("function LoadImageToView(url,imageViewName: String):Boolean"),
         QStringLiteral("将网址中的图片载入到图片控件中，仅支持jpg、png、bmp类型的图片")},
        {QStringLiteral("function LoadImageFromBase64(imageViewName, base64Str: String): Boolean"),
         QStringLiteral("将Base64编码的图片还原到图片控件中，仅支持jpg、png、bmp类型的图片")},
    };
    return declarations;
}

bool TReportFunctions::Announce(TfrxReport& report, QString* error)
{
    for (const Declaration& d : Declarations()) {
        if (!report.AddFunction(d.declaration, Category, d.description, error))
            return false;
    }
    return true;
}

bool TReportFunctions::Install(TfrxReport& report, QString* error, const TPictureHosts& hosts)
{
    if (!Announce(report, error))
        return false;
    report.OnUserFunction = [&report, hosts](const QString& name, const QVariantList& params) {
        return Call(report, name, params, nullptr, hosts);
    };
    return true;
}

QVariant TReportFunctions::Call(TfrxReport& report, const QString& name, const QVariantList& params,
                                QString* error, const TPictureHosts& hosts)
{
    if (name.compare(QLatin1String("UpperNum"), Qt::CaseInsensitive) == 0) {
        QString words;
        QString reason;
        if (TUpperNum::Convert(params.value(0).toDouble(), &words, &reason))
            return words;
        if (error)
            *error = reason;
        return QVariant();
    }
    if (name.compare(QLatin1String("LoadImageToView"), Qt::CaseInsensitive) == 0)
        return LoadImageToView(report, params.value(0).toString(), params.value(1).toString(),
                               hosts);
    if (name.compare(QLatin1String("LoadImageFromBase64"), Qt::CaseInsensitive) == 0)
        return LoadImageFromBase64(report, params.value(0).toString(), params.value(1).toString());
    return QVariant();
}

bool TReportFunctions::LoadImageToView(TfrxReport& report, const QString& url,
                                       const QString& imageViewName, const TPictureHosts& hosts,
                                       QString* error)
{
    QByteArray bytes;
    QString reason;
    bool anyAddress = false;
    if (!hosts.Allows(url, &anyAddress, &reason) ||
        !THttpGet::Get(url, &bytes, &reason, !anyAddress)) {
        if (error)
            *error = QStringLiteral("LoadImageToView: ") + reason;
        return false;
    }
    return LoadPicture(report, imageViewName, bytes);
}

bool TReportFunctions::LoadImageFromBase64(TfrxReport& report, const QString& imageViewName,
                                           const QString& base64Str)
{
    // Qt's default decoding skips characters outside the alphabet, such as line breaks.
    const QByteArray bytes = QByteArray::fromBase64(base64Str.toLatin1());
    return LoadPicture(report, imageViewName, bytes);
}

bool TReportFunctions::LoadPicture(TfrxReport& report, const QString& imageViewName,
                                   const QByteArray& bytes)
{
    auto* picture = dynamic_cast<TfrxPictureView*>(report.FindObject(imageViewName));
    if (!picture)
        return false;
    QBuffer stream;
    stream.setData(bytes);
    if (!stream.open(QIODevice::ReadOnly))
        return false;
    return picture->LoadPictureFromStream(stream);
}
