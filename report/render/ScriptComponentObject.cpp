/*
 * Lets a report script read and change one component of the report by property name. Names are
 * matched in lower case against a fixed table; simple values go straight to the component, while
 * Font, Memo, Frame and Picture answer with part objects that are made on first use and then kept.
 * A setter checks the value where it has a rule for it, then calls touch() on the runtime, then
 * writes, so the old state can be recorded before it is lost. Bad names and values return false
 * with a message in error; a picture that cannot be loaded only leaves a warning.
 */
#include "report/render/ScriptComponentObject.h"

#include "report/core/FrxValue.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/render/PictureDecoder.h"
#include "report/render/ReportScriptRuntime.h"
#include "report/script/ScriptOperators.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A picture file larger than this is refused rather than read.
constexpr qint64 MaxPictureFile = 32 * 1024 * 1024;

// "Object.Part.Property" for messages; the text is built only when a message needs it,
// since handlers set properties once per record.
class Where
{
public:
    // Keeps name by reference, so the string passed in must outlive this object. The callers build
    // it on the stack around their own name argument, which does. A null part means the property
    // belongs to the component itself.
    Where(const QString& object, const char* part, const QString& name)
        : m_object(object), m_part(part), m_name(name)
    {
    }
    QString text() const
    {
        // With object "Memo1", part "Font" and name "Size" this gives "Memo1.Font.Size"; with a
        // null part and name "Left" it gives "Memo1.Left". The name keeps the spelling the script
        // used.
        QString out = m_object;
        if (m_part)
            out += QLatin1Char('.') + QLatin1String(m_part);
        return out + QLatin1Char('.') + m_name;
    }

private:
    QString m_object;
    const char* m_part;
    const QString& m_name;
};

// A script that sets Left of Memo1 to abc gets "type mismatch: Memo1.Left takes a number, not
// 'abc'".
QString mismatch(const Where& where, const QString& wanted, const ScriptValue& value)
{
    return QStringLiteral("type mismatch: %1 takes %2, not '%3'")
        .arg(where.text(), wanted, value.toString());
}

// On failure error is filled and out still holds whatever the conversion gave, so callers must use
// out only after a true result.
bool readBool(const Where& where, const ScriptValue& v, bool* out, QString* error)
{
    bool ok = false;
    *out = v.toBoolean(&ok);
    if (!ok)
        *error = mismatch(where, QStringLiteral("True or False"), v);
    return ok;
}

bool readNumber(const Where& where, const ScriptValue& v, double* out, QString* error)
{
    bool ok = false;
    *out = v.toFloat(&ok);
    // A Boolean is refused even where toFloat() would convert it, so True never passes as a size
    // or a position.
    if (!ok || v.type() == ScriptValue::Type::Boolean) {
        *error = mismatch(where, QStringLiteral("a number"), v);
        return false;
    }
    return true;
}

// Takes any number and rounds it, so 2.6 is accepted as 3 and does not fail as a fraction.
bool readInt(const Where& where, const ScriptValue& v, int* out, QString* error)
{
    double d = 0;
    if (!readNumber(where, v, &d, error))
        return false;
    // The range is checked while the value is still a double, because converting a double that
    // does not fit an int is undefined. 3000000000 is therefore refused here and never reaches
    // qRound().
    if (d < -2147483648.0 || d > 2147483647.0) {
        *error = mismatch(where, QStringLiteral("a whole number"), v);
        return false;
    }
    *out = qRound(d);
    return true;
}

// The way back from readColor(): FrxValue gives the colour in its stored text form and that text
// is read as a number. Both directions go through FrxValue, so a script sees the same numbers as
// the format.
ScriptValue colorValue(const QColor& color)
{
    return ScriptValue::fromInteger(FrxValue::fromColor(color).toLongLong());
}

// Goes through readInt() first, so a colour must fit a signed 32-bit integer, and negative numbers
// in that range are passed on to FrxValue.
bool readColor(const Where& where, const ScriptValue& v, QColor* out, QString* error)
{
    int n = 0;
    if (!readInt(where, v, &n, error))
        return false;
    *out = FrxValue::toColor(QString::number(n));
    return true;
}

QString unknownProperty(const QString& object, const QString& name)
{
    return QStringLiteral("unknown property \"%1\" of %2").arg(name, object);
}

// Font of a view: Size, Name, Style, Color, Height. A change turns ParentFont off, as the
// designer does, so the object keeps its own font.
class FontPart : public ScriptObject
{
public:
    FontPart(TfrxComponent& c, ReportScriptRuntime& runtime) : m_c(c), m_runtime(runtime) {}
    QString objectName() const override { return m_c.name() + QStringLiteral(".Font"); }
    bool property(const QString& name, ScriptValue* value, QString* error) override
    {
        // Reads the effective font, not the stored Font properties, so an object that follows its
        // parent shows the script the font it is really drawn with.
        const Frx::Font f = TfrxView::effectiveFont(&m_c);
        const QString key = name.toLower();
        if (key == u"size")
            *value = ScriptValue::fromInteger(qRound(f.pointSize()));
        else if (key == u"height")
            *value = ScriptValue::fromInteger(f.height);
        else if (key == u"name")
            *value = ScriptValue::fromString(f.name);
        else if (key == u"color")
            *value = colorValue(f.color);
        else if (key == u"style")
            *value = ScriptValue::fromInteger((f.bold ? 1 : 0) | (f.italic ? 2 : 0) |
                                              (f.underline ? 4 : 0) | (f.strikeOut ? 8 : 0));
        else {
            *error = unknownProperty(objectName(), name);
            return false;
        }
        return true;
    }
    bool setProperty(const QString& name, const ScriptValue& value, QString* error) override
    {
        // A font part is made for components of every kind, so the check for a view is made here:
        // reading works on any component, writing only on views.
        auto* view = dynamic_cast<TfrxView*>(&m_c);
        if (!view) {
            *error = unknownProperty(m_c.name(), QStringLiteral("Font"));
            return false;
        }
        // The change is made on a copy of the effective font. Keeping the old one allows the
        // comparisons below to find out what differs, and a refused value returns before the
        // component is touched.
        const Frx::Font before = TfrxView::effectiveFont(&m_c);
        Frx::Font f = before;
        const QString key = name.toLower();
        const Where where(m_c.name(), "Font", name);
        if (key == u"size" || key == u"height") {
            double d = 0;
            if (!readNumber(where, value, &d, error))
                return false;
            // Zero, negative and oversized values are refused rather than clamped, and the same
            // limits hold for Size and Height.
            if (d <= 0 || d > 2000) {
                *error =
                    QStringLiteral("%1: %2 is no font size").arg(where.text(), value.toString());
                return false;
            }
            // The height is stored negative, in pixels at 96 per inch. Size 10 becomes 10 * 96 /
            // 72 = 13.33 and is stored as -13; Height 13 is stored as -13 directly. Rounding means
            // that nearby sizes can end up with the same height.
            f.height = key == u"size" ? -qRound(d * 96.0 / 72.0) : -qRound(d);
        } else if (key == u"name") {
            f.name = value.toString();
        } else if (key == u"color") {
            if (!readColor(where, value, &f.color, error))
                return false;
        } else if (key == u"style") {
            // The bits are the ones property() reports: 1 bold, 2 italic, 4 underline, 8
            // strikeout. A value of 5 gives bold and underline and turns the other two off; higher
            // bits are ignored.
            int bits = 0;
            if (!readInt(where, value, &bits, error))
                return false;
            f.bold = bits & 1;
            f.italic = bits & 2;
            f.underline = bits & 4;
            f.strikeOut = bits & 8;
        } else {
            *error = unknownProperty(objectName(), name);
            return false;
        }
        // An object with its own font gets only the changed part written; one that takes
        // its parent's font gets the whole font, so it keeps what it showed.
        const bool own = !view->parentFont();
        // Setting an own font to what it already is costs neither a saved copy nor a write. An
        // object on its parent's font goes on even when the value is equal, because the assignment
        // has to give it a font of its own.
        if (own && f == before)
            return true;
        m_runtime.touch(m_c);
        // One call changes one property, so at most one of the comparisons holds. A style change
        // can alter several flags at once and has no branch of its own; it ends in the last one,
        // which writes the whole font.
        if (!own)
            view->setFont(f);
        else if (f.height != before.height)
            view->setIntProp(QStringLiteral("Font.Height"), f.height);
        else if (f.name != before.name)
            view->setProp(QStringLiteral("Font.Name"), f.name);
        else if (f.color != before.color)
            view->setColorProp(QStringLiteral("Font.Color"), f.color);
        else
            view->setFont(f);
        return true;
    }

private:
    TfrxComponent& m_c;
    ReportScriptRuntime& m_runtime;
};

// The lines of a memo: Text, Count, Add, Clear, and Memo[i].
class MemoPart : public ScriptObject
{
public:
    MemoPart(TfrxMemoView& memo, ReportScriptRuntime& runtime) : m_memo(memo), m_runtime(runtime) {}
    QString objectName() const override { return m_memo.name() + QStringLiteral(".Memo"); }
    bool property(const QString& name, ScriptValue* value, QString* error) override
    {
        const QString key = name.toLower();
        if (key == u"text") {
            *value = ScriptValue::fromString(m_memo.memoText());
        } else if (key == u"count") {
            *value = ScriptValue::fromInteger(lines().size());
        } else {
            *error = unknownProperty(objectName(), name);
            return false;
        }
        return true;
    }
    bool setProperty(const QString& name, const ScriptValue& value, QString* error) override
    {
        if (name.compare(QLatin1String("Text"), Qt::CaseInsensitive) != 0) {
            *error = unknownProperty(objectName(), name);
            return false;
        }
        setText(value.toString());
        return true;
    }
    bool method(const QString& name, const QList<ScriptValue>& args, ScriptValue* result,
                QString* error) override
    {
        Q_UNUSED(result);
        const QString key = name.toLower();
        // A call counts as known only with the right number of arguments. Add with none or two
        // falls through to the base class, like a name that does not exist here.
        if (key == u"clear" && args.isEmpty()) {
            setText(QString());
            return true;
        }
        if (key == u"add" && args.size() == 1)
            return add(args.at(0).toString(), error);
        return ScriptObject::method(name, args, result, error);
    }
    bool item(const ScriptValue& index, ScriptValue* value, QString* error) override
    {
        const QStringList& l = lines();
        bool ok = false;
        // Lines count from 0, so a memo of three lines has Memo[0] to Memo[2]. Memo[3], a negative
        // index or an index that is no integer stops with an error and does not read as an empty
        // line.
        const qint64 i = index.toInteger(&ok);
        if (!ok || i < 0 || i >= l.size()) {
            *error =
                QStringLiteral("%1: line %2 does not exist").arg(objectName(), index.toString());
            return false;
        }
        *value = ScriptValue::fromString(l.at(i));
        return true;
    }

private:
    // Split once per text: a loop over Memo.Count and Memo[i] reads the same text again.
    const QStringList& lines()
    {
        // Compares the address and the length, not the characters, so the check costs the same for
        // a long text as for a short one. It pays off as long as memoText() hands out the same
        // buffer; a new buffer on each call would mean a new split on each call. The returned list
        // is the cache itself and changes with the next split.
        const QString text = m_memo.memoText();
        // Holding m_split keeps its characters from changing, so the same data is the same text.
        if (text.constData() != m_split.constData() || text.size() != m_split.size()) {
            m_split = text;
            m_lines = FrxValue::toStringList(text);
        }
        return m_lines;
    }
    void setText(const QString& text)
    {
        // touch() has to come first: once the new text is set, the old one can no longer be
        // recorded for undoing.
        m_runtime.touch(m_memo);
        m_memo.setMemoText(text);
    }
    // Appends in place, so a handler adding many lines does not copy the text each time.
    bool add(const QString& line, QString* error)
    {
        QString text = m_memo.memoText();
        // Tells whether a line break is needed before the new line. "a" plus "b" becomes "a\r\nb",
        // "a\r\n" plus "b" becomes the same, and an empty memo becomes just "b". No break is
        // written after the added line.
        const bool ended = text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u'\r');
        // The 2 is the room for the line break, counted even when none is needed. The check comes
        // before touch() and before the memo is emptied, so a refused line leaves the text as it
        // was.
        if (text.size() + line.size() + 2 > ScriptOperators::MaxTextLength) {
            *error = QStringLiteral("%1: the text would be longer than %2 characters")
                         .arg(objectName())
                         .arg(ScriptOperators::MaxTextLength);
            return false;
        }
        m_runtime.touch(m_memo);
        // m_split may share the buffer of this text, and so may the memo. Both must let go before
        // the append below, or QString would copy the whole text on the first change. From here
        // until the last setMemoText() the memo is empty, so nothing in between may return early.
        m_split.clear();
        m_memo.setMemoText(QString()); // nothing else holds the text now
        if (!ended)
            text += QLatin1String("\r\n");
        text += line;
        m_memo.setMemoText(text);
        return true;
    }

    TfrxMemoView& m_memo;
    ReportScriptRuntime& m_runtime;
    QString m_split;
    QStringList m_lines;
};

// Frame.Typ (sides as ftLeft, ftRight, ftTop, ftBottom bits), Frame.Color, Frame.Width.
class FramePart : public ScriptObject
{
public:
    FramePart(TfrxView& view, ReportScriptRuntime& runtime) : m_view(view), m_runtime(runtime) {}
    QString objectName() const override { return m_view.name() + QStringLiteral(".Frame"); }
    bool property(const QString& name, ScriptValue* value, QString* error) override
    {
        const Frx::Frame f = m_view.frame();
        const QString key = name.toLower();
        if (key == u"typ")
            *value = ScriptValue::fromInteger(f.sides);
        else if (key == u"color")
            *value = colorValue(f.color);
        else if (key == u"width")
            *value = ScriptValue::fromFloat(f.width);
        else {
            *error = unknownProperty(objectName(), name);
            return false;
        }
        return true;
    }
    bool setProperty(const QString& name, const ScriptValue& value, QString* error) override
    {
        const QString key = name.toLower();
        const Where where(m_view.name(), "Frame", name);
        // Each branch reads its value before touch(), so a refused value leaves the view neither
        // recorded nor changed.
        if (key == u"typ") {
            int sides = 0;
            if (!readInt(where, value, &sides, error))
                return false;
            m_runtime.touch(m_view);
            // Only the four side bits are kept: 31 becomes 15, all sides, and 16 becomes 0, no
            // sides.
            m_view.setFrameSides(sides & 15);
        } else if (key == u"color") {
            QColor c;
            if (!readColor(where, value, &c, error))
                return false;
            m_runtime.touch(m_view);
            m_view.setFrameColor(c);
        } else if (key == u"width") {
            double w = 0;
            if (!readNumber(where, value, &w, error))
                return false;
            m_runtime.touch(m_view);
            // A width outside the range is clamped rather than refused: -5 becomes 0 and 5000
            // becomes 1000.
            m_view.setFrameWidth(qBound(0.0, w, 1000.0));
        } else {
            *error = unknownProperty(objectName(), name);
            return false;
        }
        return true;
    }

private:
    TfrxView& m_view;
    ReportScriptRuntime& m_runtime;
};

// A picture object's picture: LoadFromFile reads only a real picture file; anything else
// is refused with a warning and the report goes on.
class PicturePart : public ScriptObject
{
public:
    PicturePart(TfrxPictureView& view, ReportScriptRuntime& runtime)
        : m_view(view), m_runtime(runtime)
    {
    }
    QString objectName() const override { return m_view.name() + QStringLiteral(".Picture"); }
    TfrxPictureView& view() const { return m_view; }
    bool property(const QString& name, ScriptValue* value, QString* error) override
    {
        QImage image;
        QString reason;
        // Decodes the stored bytes anew on each read, so a script that needs the size repeatedly
        // does better to keep it in a variable. An empty or unreadable picture reports 0 for both
        // sides.
        const bool has = PictureDecoder::decode(m_view.imageData(), &image, &reason);
        const QString key = name.toLower();
        if (key == u"width")
            *value = ScriptValue::fromInteger(has ? image.width() : 0);
        else if (key == u"height")
            *value = ScriptValue::fromInteger(has ? image.height() : 0);
        else {
            *error = unknownProperty(objectName(), name);
            return false;
        }
        return true;
    }
    bool setProperty(const QString& name, const ScriptValue& value, QString* error) override
    {
        Q_UNUSED(value);
        *error = unknownProperty(objectName(), name);
        return false;
    }
    bool method(const QString& name, const QList<ScriptValue>& args, ScriptValue* result,
                QString* error) override
    {
        const QString key = name.toLower();
        if (key == u"loadfromfile" && args.size() == 1) {
            // The result of the load is not passed on: the call succeeds for the script either
            // way, and a refusal shows up only among the runtime's warnings.
            load(args.at(0).toString());
            return true;
        }
        if (key == u"clear" && args.isEmpty()) {
            m_runtime.touch(m_view);
            m_view.clearPicture();
            return true;
        }
        if (key == u"assign" && args.size() == 1) {
            // A source without a picture, or a value that is no picture at all, clears this
            // picture, so Assign never leaves the previous image standing.
            const TfrxPictureView* source = sourceOf(args.at(0));
            m_runtime.touch(m_view);
            if (source && source->hasPicture())
                m_view.setImageData(source->imageData());
            else
                m_view.clearPicture();
            return true;
        }
        return ScriptObject::method(name, args, result, error);
    }

private:
    // Accepts both ways a script can name a source: the picture part, as in Picture2.Picture, and
    // the picture object itself, as in Picture2. Anything else gives null.
    static const TfrxPictureView* sourceOf(const ScriptValue& value)
    {
        ScriptObject* object = value.object();
        if (auto* part = dynamic_cast<PicturePart*>(object))
            return &part->view();
        if (auto* other = dynamic_cast<ScriptComponentObject*>(object))
            return dynamic_cast<const TfrxPictureView*>(&other->component());
        return nullptr;
    }
    void load(const QString& path)
    {
        // The common start of the warnings, completed with the reason: Picture1.Picture: picture
        // "a.png" is not loaded: no such file.
        const QString where =
            QStringLiteral("%1: picture \"%2\" is not loaded: ").arg(objectName(), path);
        QByteArray bytes;
        QString refused;
        // The folders decide whether the path may be read and give the reason when it may not. An
        // empty path is settled before they are asked.
        if (path.isEmpty() ||
            !m_runtime.pictureFolders().read(path, MaxPictureFile, &bytes, &refused)) {
            m_runtime.warn(where + (path.isEmpty() ? QStringLiteral("no such file") : refused));
            return;
        }
        QImage image;
        QString reason;
        // The bytes must both decode as an image and start with a signature the picture view
        // recognises, for which the first 8 bytes are enough. Only then is the view touched, so a
        // failed load keeps the picture it had.
        if (bytes.size() > MaxPictureFile || !PictureDecoder::decode(bytes, &image, &reason) ||
            TfrxPictureView::detectFormat(bytes.left(8)).isEmpty()) {
            m_runtime.warn(where + QStringLiteral("it holds no picture"));
            return;
        }
        m_runtime.touch(m_view);
        m_view.setImageData(bytes);
    }

    TfrxPictureView& m_view;
    ReportScriptRuntime& m_runtime;
};

// Left, Top, Width and Height must stay next to each other and in this order: property() and
// setProperty() subtract Left from the value to index their arrays of names. Width, for example,
// gives index 2.
enum class Prop
{
    Name,
    Visible,
    Text,
    Memo,
    Left,
    Top,
    Width,
    Height,
    Font,
    Color,
    Frame,
    HAlign,
    VAlign,
    Child,
    StartNewPage,
    DataSet,
    Picture,
    Printable
};

// Keys are in lower case because callers lower the script's name before looking it up. A name
// missing here is treated as a stored property of the component, so adding one changes how scripts
// read and write it. The table is built once, on the first call.
const QHash<QString, Prop>& props()
{
    static const QHash<QString, Prop> map = {
        {"name", Prop::Name},
        {"visible", Prop::Visible},
        {"text", Prop::Text},
        {"memo", Prop::Memo},
        {"lines", Prop::Memo},
        {"left", Prop::Left},
        {"top", Prop::Top},
        {"width", Prop::Width},
        {"height", Prop::Height},
        {"font", Prop::Font},
        {"color", Prop::Color},
        {"frame", Prop::Frame},
        {"halign", Prop::HAlign},
        {"valign", Prop::VAlign},
        {"child", Prop::Child},
        {"startnewpage", Prop::StartNewPage},
        {"dataset", Prop::DataSet},
        {"picture", Prop::Picture},
        {"printable", Prop::Printable},
    };
    return map;
}

} // namespace

// Holds references only, so the component and the runtime must both outlive this object and the
// parts it makes, which refer to the same two.
ScriptComponentObject::ScriptComponentObject(TfrxComponent& component, ReportScriptRuntime& runtime)
    : m_component(component), m_runtime(runtime)
{
}

ScriptComponentObject::~ScriptComponentObject() = default;

QString ScriptComponentObject::objectName() const
{
    return m_component.name();
}

// Gives the part for a key in lower case, making it on the first request and returning the same
// object afterwards, so a memo keeps its split lines between accesses. Null means that the
// component is of the wrong kind or the key names no part; Font is given for any component.
ScriptObject* ScriptComponentObject::part(const QString& key)
{
    if (key == u"font") {
        if (!m_font)
            m_font = std::make_unique<FontPart>(m_component, m_runtime);
        return m_font.get();
    }
    if (key == u"memo") {
        auto* memo = dynamic_cast<TfrxMemoView*>(&m_component);
        if (memo && !m_memo)
            m_memo = std::make_unique<MemoPart>(*memo, m_runtime);
        return m_memo.get();
    }
    if (key == u"frame") {
        auto* view = dynamic_cast<TfrxView*>(&m_component);
        if (view && !m_frame)
            m_frame = std::make_unique<FramePart>(*view, m_runtime);
        return m_frame.get();
    }
    if (key == u"picture") {
        auto* picture = dynamic_cast<TfrxPictureView*>(&m_component);
        if (picture && !m_picture)
            m_picture = std::make_unique<PicturePart>(*picture, m_runtime);
        return m_picture.get();
    }
    return nullptr;
}

// The casts below tell what kind of component this is. A property that does not suit the kind
// leaves the switch and ends in the unknown property error; it does not fall back to the stored
// text, which is meant for names outside the table.
bool ScriptComponentObject::property(const QString& name, ScriptValue* value, QString* error)
{
    const QString key = name.toLower();
    const auto it = props().constFind(key == u"lines" ? QStringLiteral("memo") : key);
    auto* view = dynamic_cast<TfrxView*>(&m_component);
    auto* memo = dynamic_cast<TfrxMemoView*>(&m_component);
    auto* band = dynamic_cast<TfrxBand*>(&m_component);
    if (it != props().constEnd()) {
        switch (it.value()) {
        case Prop::Name:
            *value = ScriptValue::fromString(m_component.name());
            return true;
        case Prop::Visible:
            *value =
                ScriptValue::fromBoolean(m_component.boolProp(QStringLiteral("Visible"), true));
            return true;
        case Prop::Printable:
            *value =
                ScriptValue::fromBoolean(m_component.boolProp(QStringLiteral("Printable"), true));
            return true;
        case Prop::Text:
            *value = ScriptValue::fromString(memo ? memo->memoText()
                                                  : m_component.prop(QStringLiteral("Text")));
            return true;
        case Prop::Left:
        case Prop::Top:
        case Prop::Width:
        case Prop::Height: {
            static const char* names[] = {"Left", "Top", "Width", "Height"};
            // The distance from Left picks the stored name: Top gives 1 and so "Top". A property
            // that is not stored reads as 0.
            const int i = int(it.value()) - int(Prop::Left);
            *value = ScriptValue::fromFloat(m_component.floatProp(QLatin1String(names[i]), 0));
            return true;
        }
        case Prop::Color:
            if (!view)
                break;
            *value = colorValue(view->fill().backColor);
            return true;
        case Prop::HAlign:
            if (!memo)
                break;
            *value = ScriptValue::fromInteger(int(memo->hAlign()));
            return true;
        case Prop::VAlign:
            if (!memo)
                break;
            *value = ScriptValue::fromInteger(int(memo->vAlign()));
            return true;
        case Prop::Child:
            if (!band)
                break;
            *value = ScriptValue::fromObject(m_runtime.objectFor(band->childBand()));
            return true;
        case Prop::StartNewPage:
            if (!band)
                break;
            *value = ScriptValue::fromBoolean(band->startNewPage());
            return true;
        case Prop::DataSet:
            *value = ScriptValue::fromString(m_component.prop(QStringLiteral("DataSetName")));
            return true;
        case Prop::Memo:
        case Prop::Font:
        case Prop::Frame:
        case Prop::Picture:
            if (ScriptObject* p = part(key == u"lines" ? QStringLiteral("memo") : key)) {
                *value = ScriptValue::fromObject(p);
                return true;
            }
            break;
        }
    } else if (m_component.hasProp(name)) {
        // Other stored properties read as their text.
        *value = ScriptValue::fromString(m_component.prop(name));
        return true;
    }
    *error = unknownProperty(objectName(), name);
    return false;
}

// Unlike property(), which hands out the parts, this takes values only; the parts have setters of
// their own. Cases that do not suit the component break out to the unknown property error at the
// end.
bool ScriptComponentObject::setProperty(const QString& name, const ScriptValue& value,
                                        QString* error)
{
    const QString key = name.toLower();
    const Where where(objectName(), nullptr, name);
    auto* view = dynamic_cast<TfrxView*>(&m_component);
    auto* memo = dynamic_cast<TfrxMemoView*>(&m_component);
    auto* band = dynamic_cast<TfrxBand*>(&m_component);
    const auto it = props().constFind(key);
    if (it == props().constEnd()) {
        // A script can change stored properties but cannot create new ones by a misspelt name.
        // Objects are refused because the value is kept as text.
        if (!m_component.hasProp(name) || value.type() == ScriptValue::Type::Object) {
            *error = unknownProperty(objectName(), name);
            return false;
        }
        m_runtime.touch(m_component);
        // Booleans go through FrxValue to get the form the format uses for them; other values are
        // stored as their text.
        m_component.setProp(name, value.type() == ScriptValue::Type::Boolean
                                      ? FrxValue::fromBool(value.toBoolean())
                                      : value.toString());
        return true;
    }
    switch (it.value()) {
    case Prop::Visible:
    case Prop::Printable:
    case Prop::StartNewPage: {
        if (it.value() == Prop::StartNewPage && !band)
            break;
        bool b = false;
        if (!readBool(where, value, &b, error))
            return false;
        // The stored names are spelled out because the script may write the property in any letter
        // case.
        static const QHash<Prop, QString> names = {{Prop::Visible, "Visible"},
                                                   {Prop::Printable, "Printable"},
                                                   {Prop::StartNewPage, "StartNewPage"}};
        const QString& prop = names.value(it.value());
        // Handlers set both branches on every record; most of those writes change nothing.
        if (m_component.boolProp(prop, it.value() != Prop::StartNewPage) == b)
            return true;
        m_runtime.touch(m_component);
        m_component.setBoolProp(prop, b);
        return true;
    }
    case Prop::Text:
        if (value.type() == ScriptValue::Type::Object) {
            *error = mismatch(where, QStringLiteral("a text"), value);
            return false;
        }
        m_runtime.touch(m_component);
        if (memo)
            memo->setMemoText(value.toString());
        else
            m_component.setProp(QStringLiteral("Text"), value.toString());
        return true;
    case Prop::Left:
    case Prop::Top:
    case Prop::Width:
    case Prop::Height: {
        double d = 0;
        if (!readNumber(where, value, &d, error))
            return false;
        // Limits positions and sizes to a million either way. Negative values pass, so an object
        // may be placed left of or above its parent's origin.
        if (std::abs(d) > 1e6) {
            *error = QStringLiteral("%1: %2 is out of range").arg(where.text(), value.toString());
            return false;
        }
        static const char* names[] = {"Left", "Top", "Width", "Height"};
        m_runtime.touch(m_component);
        m_component.setFloatProp(QLatin1String(names[int(it.value()) - int(Prop::Left)]), d);
        return true;
    }
    case Prop::Color: {
        if (!view)
            break;
        QColor c;
        if (!readColor(where, value, &c, error))
            return false;
        m_runtime.touch(m_component);
        view->setFillColor(c);
        return true;
    }
    case Prop::HAlign:
    case Prop::VAlign: {
        if (!memo)
            break;
        int n = 0;
        if (!readInt(where, value, &n, error))
            return false;
        // The limits follow the number of values in each alignment: 0 to 3 across, 0 to 2 down.
        // They guard the casts below, so 3 is valid for HAlign and refused for VAlign.
        const int max = it.value() == Prop::HAlign ? 3 : 2;
        if (n < 0 || n > max) {
            *error = QStringLiteral("%1: %2 is no alignment").arg(where.text(), value.toString());
            return false;
        }
        m_runtime.touch(m_component);
        if (it.value() == Prop::HAlign)
            memo->setHAlign(Frx::HAlign(n));
        else
            memo->setVAlign(Frx::VAlign(n));
        return true;
    }
    case Prop::Child: {
        if (!band)
            break;
        // A null value detaches the child by removing the property, so no empty name is left
        // behind.
        if (value.isNull()) {
            m_runtime.touch(m_component);
            m_component.removeProp(QStringLiteral("Child"));
            return true;
        }
        auto* other = dynamic_cast<ScriptComponentObject*>(value.object());
        auto* child = other ? dynamic_cast<TfrxBand*>(&other->component()) : nullptr;
        // The link is stored as a name, so the value must be the script object of a real band. The
        // band itself and bands of other pages are refused.
        if (!child || child == band || child->page() != band->page()) {
            *error = mismatch(where, QStringLiteral("a band of the same page"), value);
            return false;
        }
        m_runtime.touch(m_component);
        m_component.setProp(QStringLiteral("Child"), child->name());
        return true;
    }
    case Prop::DataSet: {
        const QString dataSet = value.toString();
        m_runtime.touch(m_component);
        m_component.setProp(QStringLiteral("DataSetName"), dataSet);
        // DataSetName is what property() reads back. DataSet is kept in step with it only where
        // the component already has it, so none is added to the others.
        if (m_component.hasProp(QStringLiteral("DataSet")))
            m_component.setProp(QStringLiteral("DataSet"), dataSet);
        return true;
    }
    case Prop::Name:
    case Prop::Memo:
    case Prop::Font:
    case Prop::Frame:
    case Prop::Picture:
        // Assigning to Memo as a whole replaces its text, as setting Memo.Text does. The other
        // names in this group are read-only here, and the error sends the script to their parts.
        if (key == u"memo" && memo) {
            m_runtime.touch(m_component);
            memo->setMemoText(value.toString());
            return true;
        }
        *error = QStringLiteral("%1 cannot be assigned; set its parts").arg(where.text());
        return false;
    }
    *error = unknownProperty(objectName(), name);
    return false;
}

// The component itself adds no methods; calls such as Add, Clear and LoadFromFile belong to its
// parts.
bool ScriptComponentObject::method(const QString& name, const QList<ScriptValue>& args,
                                   ScriptValue* result, QString* error)
{
    return ScriptObject::method(name, args, result, error);
}
