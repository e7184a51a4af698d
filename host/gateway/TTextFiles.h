#pragma once

#include <QString>

// The gateway's text files: read whole, answered as lines each ended by CR LF.
class TTextFiles
{
public:
    // The start page: UTF-8 (a byte-order mark is skipped); empty when no file exists.
    static QString ReadTextFileUtf8(const QString& path);
    // A policy file: a UTF-8 or UTF-16 byte-order mark selects that encoding, otherwise the
    // narrow code page. False with the reason when the file cannot be read.
    static bool ReadPolicyFile(const QString& path, QString* text, QString* error);
    // The decoding steps of the two readers above, for bytes already read.
    static QString DecodeTextUtf8(QByteArray bytes);
    static QString DecodePolicyText(const QByteArray& bytes);
    // Lines split at CR LF, CR or LF, each ended by CR LF; no line for a trailing break.
    static QString ToCrLfLines(const QString& text);
};
