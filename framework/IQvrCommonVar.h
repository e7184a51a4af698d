#pragma once

#include <QString>

class TQvrConfig;

// The one object the host hands every plug-in library: named values kept in the host's
// memory for its run, and the host's configuration. Host and plug-ins share one C++
// runtime, so the object crosses the library boundary as it is.
class IQvrCommonVar
{
public:
    virtual ~IQvrCommonVar() = default;
    virtual void SetValue(const QString& index, const QString& value) = 0;
    virtual QString GetValue(const QString& index) = 0;
    virtual TQvrConfig* GetConfig() = 0;
};
