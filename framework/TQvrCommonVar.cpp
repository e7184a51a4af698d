#include "framework/TQvrCommonVar.h"

#include "common/Settings.h"
#include "common/TUSystem.h"

TQvrCommonVar::TQvrCommonVar() : TQvrCommonVar(Settings::filePath()) {}

TQvrCommonVar::TQvrCommonVar(const QString& iniFileName)
    : m_config(std::make_unique<TQvrConfig>(iniFileName))
{
}

TQvrCommonVar::~TQvrCommonVar()
{
    m_values.clear();
    m_config.reset();
}

qsizetype TQvrCommonVar::indexOfName(const QString& name) const
{
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const QString& line = m_values.at(i);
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
        m_values[at] = line;
    else
        m_values.append(line);
}

QString TQvrCommonVar::GetValue(const QString& index)
{
    const qsizetype at = indexOfName(index);
    if (at < 0)
        return QString();
    const QString& line = m_values.at(at);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

TQvrConfig* TQvrCommonVar::GetConfig()
{
    return m_config.get();
}
