#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

// Request bodies and the echo plug-in's answer, shared by the tests that post to the gateway.
namespace GatewayForms {

// What the test plug-in answers for params, called on the GUI thread with no call overlapping.
inline QByteArray echoOf(const QByteArray& params)
{
    nlohmann::ordered_json answer;
    answer["echo"] = params.toStdString();
    answer["overlap"] = false;
    answer["guiThread"] = true;
    return QByteArray::fromStdString(answer.dump(-1, ' ', false));
}

// A form body whose field "data" holds json.
inline QByteArray form(const QByteArray& json)
{
    return "data=" + QUrl::toPercentEncoding(QString::fromUtf8(json));
}

} // namespace GatewayForms
