#pragma once

#include <QByteArray>
#include <QString>

// The narrow ("ANSI") code page of the target systems, code page 936 (GBK). Files that
// people read on Chinese Windows systems (error log, Demo.txt, the settings file) use it.
namespace NarrowCodePage {

// Characters GBK cannot hold become '?', the code page's default character.
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);

} // namespace NarrowCodePage
