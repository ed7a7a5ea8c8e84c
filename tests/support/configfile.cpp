/*
 * Replaces config.txt beside the executable with the given text, and stops through qFatal when the
 * file cannot be opened.
 */
#include "configfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>

void writeConfig(const QString &content)
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/config.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write config.txt");
    file.write(content.toUtf8());
}
