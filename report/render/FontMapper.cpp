#include "report/render/FontMapper.h"

#include "report/render/NamedFontMetrics.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainterPath>
#include <QRawFont>
#include <QtMath>

#include <array>

namespace {

enum class Role
{
    Sans,
    Serif,
    Mono,
    SansNarrow
};

struct Alias
{
    const char16_t* name;
    Role role;
    const char16_t* latin = nullptr; // a closer Latin stand-in than the role's own
};

constexpr std::array kAliases{
    Alias{u"宋体", Role::Serif},
    Alias{u"新宋体", Role::Serif},
    Alias{u"SimSun", Role::Serif},
    Alias{u"NSimSun", Role::Serif},
    Alias{u"仿宋", Role::Serif},
    Alias{u"仿宋_GB2312", Role::Serif},
    Alias{u"FangSong", Role::Serif},
    Alias{u"楷体", Role::Serif},
    Alias{u"楷体_GB2312", Role::Serif},
    Alias{u"KaiTi", Role::Serif},
    Alias{u"华文宋体", Role::Serif},
    Alias{u"STSong", Role::Serif},
    Alias{u"Times New Roman", Role::Serif},
    Alias{u"Times", Role::Serif},
    Alias{u"Georgia", Role::Serif},
    Alias{u"Cambria", Role::Serif},
    Alias{u"黑体", Role::Sans},
    Alias{u"SimHei", Role::Sans},
    Alias{u"微软雅黑", Role::Sans},
    Alias{u"Microsoft YaHei", Role::Sans},
    Alias{u"Microsoft YaHei UI", Role::Sans},
    Alias{u"等线", Role::Sans},
    Alias{u"DengXian", Role::Sans},
    Alias{u"华文细黑", Role::Sans},
    Alias{u"Arial", Role::Sans},
    Alias{u"Helvetica", Role::Sans},
    // Wine's Tahoma keeps Tahoma's widths; DejaVu Sans is the nearest in width to Verdana.
    Alias{u"Tahoma", Role::Sans, u"Tahoma"},
    Alias{u"Verdana", Role::Sans, u"DejaVu Sans"},
    Alias{u"Segoe UI", Role::Sans},
    Alias{u"Calibri", Role::Sans},
    Alias{u"MS Sans Serif", Role::Sans},
    Alias{u"Microsoft Sans Serif", Role::Sans},
    Alias{u"Arial Narrow", Role::SansNarrow},
    Alias{u"Courier New", Role::Mono},
    Alias{u"Courier", Role::Mono},
    Alias{u"Consolas", Role::Mono},
    Alias{u"Lucida Console", Role::Mono},
};

QStringList familiesOf(Role role)
{
    switch (role) {
    case Role::Serif:
        return {QStringLiteral("Liberation Serif"), QStringLiteral("Noto Serif CJK SC")};
    case Role::Mono:
        return {QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono CJK SC")};
    case Role::SansNarrow:
        return {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Nimbus Sans Narrow"),
                QStringLiteral("Noto Sans CJK SC")};
    case Role::Sans:
        break;
    }
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC")};
}

// Debian ships Wine's Tahoma outside fontconfig's folders: the program registers it.
void registerWineFonts()
{
    static const bool done = [] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        for (const char* file : {"tahoma.ttf", "tahomabd.ttf"})
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/") +
                                              QLatin1String(file));
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QStringList FontMapper::families(const QString& windowsName)
{
    registerWineFonts();
    const QString name = windowsName.trimmed();
    for (const Alias& alias : kAliases) {
        if (name.compare(QString::fromUtf16(alias.name), Qt::CaseInsensitive) == 0) {
            QStringList out = familiesOf(alias.role);
            if (alias.latin)
                out.prepend(QString::fromUtf16(alias.latin));
            return out;
        }
    }
    // An unknown name may be installed as it is; the sans pair stands behind it.
    QStringList out;
    if (!name.isEmpty())
        out << name;
    out << familiesOf(Role::Sans);
    return out;
}

QFont FontMapper::font(const QString& windowsName, double height, int styleBits)
{
    QFont font;
    font.setFamilies(families(windowsName));
    // Formats store the character height (the em) as a negative value; a positive value
    // is the cell height, the named font's line box.
    double em = qAbs(height);
    NamedFontMetrics::Box box;
    if (height > 0 && NamedFontMetrics::lookup(windowsName, &box))
        em = height / box.height();
    font.setPixelSize(qMax(1, qRound(em)));
    font.setBold(styleBits & 1);
    font.setItalic(styleBits & 2);
    font.setUnderline(styleBits & 4);
    font.setStrikeOut(styleBits & 8);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

namespace {

// Width of the stem of "l" in the face font resolves to, in em.
double stemWidth(const QFont& font)
{
    QFont probe = font;
    probe.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(probe);
    if (!raw.isValid())
        return 0;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("l"));
    if (glyphs.isEmpty() || glyphs.front() == 0)
        return 0;
    // Across the middle of the glyph, below any serif.
    const QPainterPath path = raw.pathForGlyph(glyphs.front());
    const QRectF box = path.boundingRect();
    const QRectF slice(box.left() - 1, box.center().y() - 0.5, box.width() + 2, 1);
    QPainterPath band;
    band.addRect(slice);
    return path.intersected(band).boundingRect().width() / 100.0;
}

} // namespace

bool FontMapper::needsSyntheticBold(const QFont& font)
{
    // Faces can be read only with the application's font database.
    if (!font.bold() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    static QMutex mutex;
    static QHash<QString, bool> known;
    const QString key = font.families().join(QLatin1Char(','));
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return it.value();
    QFont regular = font;
    regular.setBold(false);
    const double bold = stemWidth(font);
    const double normal = stemWidth(regular);
    // A real bold face has stems half as wide again; allow for faces that differ little.
    const bool thin = bold > 0 && normal > 0 && bold < normal * 1.2;
    known.insert(key, thin);
    return thin;
}
