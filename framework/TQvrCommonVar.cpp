#include "framework/TQvrCommonVar.h"

#include "common/Settings.h"
#include "common/TUSystem.h"

TQvrCommonVar::TQvrCommonVar() : TQvrCommonVar(Settings::filePath()) {}

TQvrCommonVar::TQvrCommonVar(const QString& iniFileName)
    : FConfig(std::make_unique<TQvrConfig>(iniFileName))
{
}

TQvrCommonVar::~TQvrCommonVar()
{
    FValues.clear();
    FConfig.reset();
}

qsizetype TQvrCommonVar::indexOfName(const QString& name) const
{
    for (qsizetype i = 0; i < FValues.size(); ++i) {
        const QString& line = FValues.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QStringView lineName = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TQvrCommonVar::SetValue(const QString& index, const QString& value)
{
    const QString line = index + QLatin1Char('=') + value;
    const qsizetype at = indexOfName(index);
    if (at >= 0)
        FValues[at] = line;
    else
        FValues.append(line);
}

QString TQvrCommonVar::GetValue(const QString& index)
{
    const qsizetype at = indexOfName(index);
    if (at < 0)
        return QString();
    const QString& line = FValues.at(at);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

TQvrConfig* TQvrCommonVar::GetConfig()
{
    return FConfig.get();
}
