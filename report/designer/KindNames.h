#pragma once

#include <QString>

class TfrxComponent;

// What the designer calls an object or band: 文本, 条码, 二维码, 主数据带 …
class KindNames
{
public:
    static QString of(const TfrxComponent& component);
};
