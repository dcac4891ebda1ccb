#pragma once

#include "server_process.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The server functions called as the application calls them, and the restaurants the
// function tests start from.

// One call of a server function, signed in when a token is given.
TestReply callFunction(
    const ServerProcess &server, const QString &name, const QJsonObject &body, const QByteArray &token = {});

// The code of a function's error reply; empty for a success.
QString errorCode(const TestReply &reply);

// A restaurant just registered, and its owner's token.
struct Owner {
    QString userId;
    QString restaurantId;
    QString joinCode;
    QByteArray token;
};

Owner registerOwner(const ServerProcess &server);

// A member with `role` who joined through an invitation of the owner; returns their token.
QByteArray joinAs(const ServerProcess &server, const Owner &owner, const QString &role);

// The rows seedMenu writes: a table, a dish and a dessert.
struct Menu {
    QString tableId;
    QString dishId;
    QString dessertId;
};

// One row written through the data API as the owner would; returns its id.
QString insertRow(const ServerProcess &server, const Owner &owner, const QString &table, const QJsonObject &row);

// One table and one dish, written through the data API as the owner would.
Menu seedMenu(const ServerProcess &server, const Owner &owner);
