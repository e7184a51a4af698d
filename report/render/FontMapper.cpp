#include "report/render/FontMapper.h"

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
    Alias{u"Tahoma", Role::Sans},
    Alias{u"Verdana", Role::Sans},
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

} // namespace

QStringList FontMapper::families(const QString& windowsName)
{
    const QString name = windowsName.trimmed();
    for (const Alias& alias : kAliases) {
        if (name.compare(QString::fromUtf16(alias.name), Qt::CaseInsensitive) == 0)
            return familiesOf(alias.role);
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
    // Formats store the character height; a positive value is the cell height, which
    // for these fonts is close enough to treat alike.
    font.setPixelSize(qMax(1, qRound(qAbs(height))));
    font.setBold(styleBits & 1);
    font.setItalic(styleBits & 2);
    font.setUnderline(styleBits & 4);
    font.setStrikeOut(styleBits & 8);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}
