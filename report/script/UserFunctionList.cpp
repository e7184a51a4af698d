#include "report/script/UserFunctionList.h"

#include <QRegularExpression>

bool UserFunctionList::parseDeclaration(const QString& declaration, Function* function,
                                        QString* error)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(function|procedure)\\s+([\\w]+)\\s*(?:\\((.*)\\))?\\s*"
                       "(?::\\s*([\\w.]+))?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption |
            QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(declaration);
    const bool isFunction =
        m.hasMatch() && m.captured(1).compare(QLatin1String("function"), Qt::CaseInsensitive) == 0;
    if (!m.hasMatch() || m.captured(2).at(0).isDigit() || (isFunction && m.captured(4).isEmpty()) ||
        (!isFunction && !m.captured(4).isEmpty())) {
        if (error)
            *error = QStringLiteral("cannot read the function declaration \"%1\"").arg(declaration);
        return false;
    }
    Function f;
    f.declaration = declaration;
    f.name = m.captured(2);
    f.resultType = m.captured(4);
    const QString params = m.captured(3).trimmed();
    if (!params.isEmpty()) {
        static const QRegularExpression modifier(QStringLiteral("^(const|var|out)\\s+"),
                                                 QRegularExpression::CaseInsensitiveOption);
        for (QString group : params.split(QLatin1Char(';'))) {
            group = group.trimmed().remove(modifier);
            if (group.isEmpty())
                continue;
            const int colon = group.indexOf(QLatin1Char(':'));
            QString type = colon < 0 ? QString() : group.mid(colon + 1);
            type = type.section(QLatin1Char('='), 0, 0).trimmed();
            const QString names = colon < 0 ? group : group.left(colon);
            for (const QString& name : names.split(QLatin1Char(','))) {
                if (name.trimmed().isEmpty()) {
                    if (error)
                        *error = QStringLiteral("empty parameter name in \"%1\"").arg(declaration);
                    return false;
                }
                f.parameters.append({name.trimmed(), type});
            }
        }
    }
    *function = f;
    return true;
}

bool UserFunctionList::add(const QString& declaration, const QString& category,
                           const QString& description, QString* error)
{
    Function f;
    if (!parseDeclaration(declaration, &f, error))
        return false;
    f.category = category;
    f.description = description;
    for (Function& existing : m_functions) {
        if (existing.name.compare(f.name, Qt::CaseInsensitive) == 0) {
            existing = f;
            return true;
        }
    }
    m_functions.append(f);
    return true;
}

const UserFunctionList::Function* UserFunctionList::find(const QString& name) const
{
    for (const Function& f : m_functions)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

bool UserFunctionList::convertArgument(const ScriptValue& value, const QString& typeName,
                                       ScriptValue* converted, QString* error)
{
    const QString t = typeName.toLower();
    bool ok = true;
    static const QStringList floats = {"real", "double", "extended", "single", "currency", "float"};
    static const QStringList ints = {"integer", "int64",    "longint",  "cardinal", "byte",
                                     "word",    "smallint", "shortint", "longword", "uint64"};
    static const QStringList strings = {"string",        "widestring", "ansistring",
                                        "unicodestring", "char",       "widechar"};
    if (floats.contains(t)) {
        *converted = ScriptValue::fromFloat(value.toFloat(&ok));
    } else if (ints.contains(t)) {
        *converted = ScriptValue::fromInteger(value.toInteger(&ok));
    } else if (strings.contains(t)) {
        *converted = ScriptValue::fromString(value.toString());
    } else if (t == QLatin1String("boolean")) {
        *converted = ScriptValue::fromBoolean(value.toBoolean(&ok));
    } else if (t == QLatin1String("tdatetime") || t == QLatin1String("tdate") ||
               t == QLatin1String("ttime")) {
        *converted = ScriptValue::fromDateTime(value.toDateTime(&ok));
    } else {
        *converted = value;
    }
    if (!ok && error) {
        *error = QStringLiteral("'%1' cannot be passed as %2").arg(value.toString(), typeName);
    }
    return ok;
}
