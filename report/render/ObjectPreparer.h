#pragma once

#include "report/render/PreparedObject.h"

#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class PictureCache;
class ScriptEngine;
class IScriptContext;
class TfrxView;
class TfrxMemoView;
class TfrxBarCodeView;
class TfrxBarcode2DView;
class TfrxPictureView;
class ZintBarcodeDrawer;
struct BarcodeRequest;

// Turns the report objects of a band or page into prepared objects: evaluates texts,
// barcode data and data-bound pictures for the current record and places them at an
// origin. Objects of kinds it cannot draw are reported once and skipped.
class ObjectPreparer
{
public:
    ObjectPreparer(ScriptEngine& engine, IScriptContext& context);

    // Appends what view draws, with its box moved by origin. False with a reason when an
    // expression fails or a barcode cannot encode its data; a barcode without any data is
    // left out with a warning.
    bool prepare(const TfrxView& view, const QPointF& origin, std::vector<PreparedObject>* out,
                 QString* error);

    // Height a band needs so its stretching memos show all their text.
    double stretchedHeight(const QList<TfrxView*>& views, double bandHeight, QString* error);

    // One line per object class that was skipped.
    const QStringList& warnings() const { return m_warnings; }

    // Design view: objects as a designer shows them, drawn by the same painters as the
    // output. Texts stay unevaluated, barcodes encode their stored text (their design-time
    // sample), bound pictures show their stored picture, hidden objects are kept, and boxes
    // keep their designed size except where the output's own rules size the symbol.
    void setDesignView(bool on) { m_designView = on; }

    // Pictures come from this cache (not owned; null: decoded for each object), kept no
    // finer than dpi for the box they are stretched into.
    void setPictureCache(PictureCache* pictures) { m_pictures = pictures; }
    void setPictureResolution(double dpi) { m_pictureDpi = dpi; }

private:
    bool prepareMemo(const TfrxMemoView& memo, PreparedObject* object, QString* error);
    bool prepareBarcode(const TfrxBarCodeView& view, PreparedObject* object, QString* error);
    bool prepareBarcode2D(const TfrxBarcode2DView& view, PreparedObject* object, QString* error);
    bool prepareZintBarcode(const TfrxView& view, PreparedObject* object, QString* error);
    bool preparePicture(const TfrxPictureView& view, PreparedObject* object, QString* error);
    std::shared_ptr<ZintBarcodeDrawer> encodeOrFail(const TfrxView& view,
                                                    const BarcodeRequest& request, QString* error);
    bool barcodeData(const TfrxView& view, const QString& expression, const QString& text,
                     QString* data, QString* error);
    bool memoText(const TfrxMemoView& memo, QString* text, QString* error);
    bool boundValue(const TfrxView& view, QString* text, bool* bound, QString* error);
    void warnOnce(const QString& className, const QString& name);

    ScriptEngine& m_engine;
    IScriptContext& m_context;
    QSet<QString> m_warned;
    QStringList m_warnings;
    bool m_designView = false;
    PictureCache* m_pictures = nullptr;
    double m_pictureDpi = 600;
};
