#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TfrxView;

// Objects on the system clipboard as format text: a small report whose one page holds
// copies of the objects, so they move between designer windows, labels and programs. The
// text comes from outside when pasted: it is read with our .fr3 reader, within a
// size bound, and only objects (no bands, no pages) are taken from it.
class DesignerClipboard
{
public:
    static constexpr const char* MimeType = "application/x-ferrovane-fr3-objects";
    // Text larger than this is not read as objects.
    static constexpr qsizetype MaxBytes = 8 * 1024 * 1024;

    static QByteArray toXml(const QList<TfrxView*>& views);
    // The objects in xml, in order; empty with the reason when it holds none.
    static std::vector<std::unique_ptr<TfrxView>> fromXml(const QByteArray& xml, QString* error);

    static void copy(const QList<TfrxView*>& views);
    static bool hasObjects();
    static std::vector<std::unique_ptr<TfrxView>> paste(QString* error);
};
