#pragma once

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
    static bool Install(TfrxReport& report, QString* error);

    // The function named in any letter case with its arguments; an invalid QVariant for
    // names it does not know and for an UpperNum amount that has no words (reason in
    // *error when given).
    static QVariant Call(TfrxReport& report, const QString& name, const QVariantList& params,
                         QString* error = nullptr);

    // Puts the picture at url into the picture object imageViewName. False when the
    // download fails or there is no such picture object; bytes that are no picture leave
    // the object empty and still give true.
    static bool LoadImageToView(TfrxReport& report, const QString& url,
                                const QString& imageViewName);
    // The same with the picture as Base64 text; characters outside the alphabet are skipped.
    static bool LoadImageFromBase64(TfrxReport& report, const QString& imageViewName,
                                    const QString& base64Str);

private:
    static bool LoadPicture(TfrxReport& report, const QString& imageViewName,
                            const QByteArray& bytes);
};
