#pragma once

#include "framework/IQvrCommonVar.h"
#include "framework/TQvrConfig.h"

#include <QStringList>

#include <memory>

// Values are lines "name=value"; names match ignoring case, the first "=" splits.
class TQvrCommonVar final : public IQvrCommonVar
{
public:
    // Configuration on the settings file of the program's folder.
    TQvrCommonVar();
    explicit TQvrCommonVar(const QString& iniFileName);
    ~TQvrCommonVar() override;

    void SetValue(const QString& index, const QString& value) override;
    QString GetValue(const QString& index) override;
    TQvrConfig* GetConfig() override;

private:
    qsizetype indexOfName(const QString& name) const;

    std::unique_ptr<TQvrConfig> FConfig;
    QStringList FValues;
};
