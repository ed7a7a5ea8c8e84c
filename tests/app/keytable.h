#ifndef KEYTABLE_H
#define KEYTABLE_H

#include "confighandler.h"

#include <QVariant>
#include <QVector>

#include <functional>

// One configuration key as the operator writes it, the getter that answers it, and what that getter
// returns without the key and with `configuredText` as its value.
struct KeyCase
{
    const char *fileKey;
    const char *getter;
    std::function<QVariant(ConfigHandler &)> read;
    QVariant builtIn;
    const char *configuredText;
    QVariant configured;
};

const QVector<KeyCase> &allKeyCases();

// A getter's answer against the expected value: same type, and doubles equal to a relative 1e-9 (a
// default written in decimal need not round-trip exactly).
bool sameKeyValue(const QVariant &actual, const QVariant &expected);

#endif // KEYTABLE_H
