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

#endif // KEYTABLE_H
