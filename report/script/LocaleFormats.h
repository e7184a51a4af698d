#pragma once

#include "report/script/FormatSettings.h"

#include <QString>

// Number and currency settings of a country's locale ("pt_BR", "en-US"), as a system set
// to that locale formats them: decimal and thousands separators, the currency sign and
// where it stands. Dates keep the default settings.
class LocaleFormats
{
public:
    // The default (zh_CN) settings for an empty name or zh_CN; false for a name no
    // locale answers to, with *settings left as they are.
    static bool apply(const QString& locale, FormatSettings* settings);
};
