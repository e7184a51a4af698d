#include "report/core/TfrxFunctionList.h"

#include "report/script/UserFunctionList.h"

bool TfrxFunctionList::Parse(const QString& declaration, Function* out, QString* error)
{
    // The expression engine's own reading, so a function the report takes is one the
    // expressions can call.
    UserFunctionList::Function parsed;
    if (!UserFunctionList::parseDeclaration(declaration, &parsed, nullptr)) {
        if (error)
            *error = QStringLiteral("函数声明无法识别：%1").arg(declaration);
        return false;
    }
    Function f;
    f.declaration = declaration;
    f.name = parsed.name;
    f.resultType = parsed.resultType;
    for (const UserFunctionList::Parameter& parameter : parsed.parameters) {
        f.paramNames.append(parameter.name);
        f.paramTypes.append(parameter.typeName);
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
