#pragma once

#include "plugins/label/TPictureHosts.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class TfrxReport;

// The functions the label plug-in offers to label formats: UpperNum, LoadImageToView and
// LoadImageFromBase64. Announce() makes them known to a report (the designer lists them,
// expressions accept them); Call() answers the report's user-function event.
class TReportFunctions
{
public:
    struct Declaration
    {
        QString declaration;
        QString description;
    };

    static const QString Category; // "自定义函数"
    // In the order they are announced.
    static const QList<Declaration>& Declarations();

    static bool Announce(TfrxReport& report, QString* error);
    // Announces the functions and answers the report's user-function event with Call(), for
    // programs that render labels without the plug-in; the report must outlive its use.
    static bool Install(TfrxReport& report, QString* error,
                        const TPictureHosts& hosts = TPictureHosts());

    // The function named in any letter case with its arguments; an invalid QVariant for
    // names it does not know and for an UpperNum amount that has no words (reason in
    // *error when given).
    // LoadImageToView fetches only what hosts allows.
    static QVariant Call(TfrxReport& report, const QString& name, const QVariantList& params,
                         QString* error = nullptr, const TPictureHosts& hosts = TPictureHosts());

    // Puts the picture at url into the picture object imageViewName. False when hosts does
    // not allow url, the download fails or there is no such picture object (the reason in
    // *error when given); bytes that are no picture leave the object empty and still give
    // true.
    static bool LoadImageToView(TfrxReport& report, const QString& url,
                                const QString& imageViewName, const TPictureHosts& hosts,
                                QString* error = nullptr);
    // The same with the picture as Base64 text; characters outside the alphabet are skipped.
    static bool LoadImageFromBase64(TfrxReport& report, const QString& imageViewName,
                                    const QString& base64Str);

private:
    static bool LoadPicture(TfrxReport& report, const QString& imageViewName,
                            const QByteArray& bytes);
};
