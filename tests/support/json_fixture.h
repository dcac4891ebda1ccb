#pragma once

#include <QJsonDocument>
#include <QJsonObject>

// A backend row written inline as JSON text in a test.
inline QJsonObject jsonObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
