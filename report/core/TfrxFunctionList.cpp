#include "report/core/TfrxFunctionList.h"

#include <QRegularExpression>

bool TfrxFunctionList::Parse(const QString& declaration, Function* out, QString* error)
{
    // function Name(a, b: Type; var c: Type = default): Result   |   procedure Name(...)
    static const QRegularExpression re(
        QStringLiteral("^\\s*(function|procedure)\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(\\((.*)\\))?\\s*"
                       "(:\\s*([A-Za-z_][A-Za-z0-9_]*))?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(declaration);
    if (!m.hasMatch()) {
        if (error)
            *error = QStringLiteral("函数声明无法识别：%1").arg(declaration);
        return false;
    }
    Function f;
    f.declaration = declaration;
    f.name = m.captured(2);
    f.resultType = m.captured(6);
    const QString params = m.captured(4);
    for (const QString& group : params.split(u';', Qt::SkipEmptyParts)) {
        QString g = group.trimmed();
        const int eq = g.indexOf(u'=');
        if (eq >= 0)
            g = g.left(eq).trimmed();
        const int colon = g.indexOf(u':');
        const QString type = colon >= 0 ? g.mid(colon + 1).trimmed() : QString();
        QString names = colon >= 0 ? g.left(colon) : g;
        names = names.trimmed();
        for (const QString& prefix :
             {QStringLiteral("var "), QStringLiteral("const "), QStringLiteral("out ")}) {
            if (names.startsWith(prefix, Qt::CaseInsensitive))
                names = names.mid(prefix.size()).trimmed();
        }
        for (const QString& n : names.split(u',', Qt::SkipEmptyParts)) {
            f.paramNames.append(n.trimmed());
            f.paramTypes.append(type);
        }
    }
    *out = f;
    return true;
}

bool TfrxFunctionList::Add(const QString& declaration, const QString& category,
                           const QString& description, QString* error)
{
    Function f;
    if (!Parse(declaration, &f, error))
        return false;
    f.category = category;
    f.description = description;
    for (Function& existing : m_items) {
        if (existing.name.compare(f.name, Qt::CaseInsensitive) == 0) {
            existing = f;
            return true;
        }
    }
    m_items.append(f);
    return true;
}

const TfrxFunctionList::Function* TfrxFunctionList::Find(const QString& name) const
{
    for (const Function& f : m_items) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}
