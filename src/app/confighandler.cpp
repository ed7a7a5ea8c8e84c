// Reading the configuration file into its key/value map (a fatal notice when it cannot be opened), and the
// getters that convert a key's text to its type, keeping the default while the key is absent.

#include "confighandler.h"

#include "conversions.h"
#include "notice.h"
#include "terminate.h"

#include <QDebug>
#include <QFile>
#include <QRegExp>
#include <QStringList>

#include <cmath>

namespace {

// Text conversions of the getters. Text that does not convert reads as 0.

// Qt's number reading stops at a NUL character and converts what stands before it, so "1\0garbage"
// (a damaged card) would read as 1. A text holding one is no number. Text values keep it, as written.
bool holdsNul(const QString &text)
{
    return text.contains(QChar(0));
}
int textToInt(const QString &text)
{
    return holdsNul(text) ? 0 : text.toInt(nullptr, 10);
}
bool textToBool(const QString &text)
{
    return textToInt(text) != 0;
}
// Qt also reads "nan", "inf" and overflowing numbers such as "1e999"; none is a decimal number, so
// they read as 0 like any other text that is not one.
double textToReal(const QString &text)
{
    return holdsNul(text) ? 0 : finiteOr(text.toDouble(), 0);
}
QString textAsIs(const QString &text)
{
    return text;
}
bool realToBool(const QString &text)
{
    return textToReal(text) != 0.0;
}
double intToReal(const QString &text)
{
    return textToInt(text);
}

int realToInt(const QString &text)
{
    const double value = std::trunc(textToReal(text));
    // Outside the int range reads as 0, like an unreadable integer.
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        return 0;
    return static_cast<int>(value);
}

// The dBm member derived from a watt value: rounded to six decimals through the same trimmed text
// that buttons show.
double derivedDbm(double watt)
{
    return trimmedFixed(convert_watt_to_dbm(watt), 6).toDouble();
}

} // namespace

ConfigHandler::ConfigHandler(QString filename)
{
#define CONFIG_KEY(Type, member, key, def, getter, Result, conversion) member = def;
#define CONFIG_MEMBER(Type, member, def) member = def;
#include "config_keys.def"
#undef CONFIG_KEY
#undef CONFIG_MEMBER
    ReadConfig(filename);
}

void ConfigHandler::ReadConfig(QString filename)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly))
        exitWithFatalNotice(QStringLiteral("Configuration File unavailable!"),
                            file.errorString() + QStringLiteral("\n") + filename);

    static const QRegExp separator(QStringLiteral("\\s*=\\s*"));
    while (!file.atEnd()) {
        // Decoded with its size: decoding a byte array alone would end the text at a NUL byte, and
        // "1\0garbage" would then read as the value 1.
        const QByteArray bytes = file.readLine();
        QString line = QString::fromUtf8(bytes.constData(), bytes.size());
        line.remove(QLatin1Char('\t'));
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;

        const QStringList parts = line.split(separator, Qt::KeepEmptyParts);
        if (parts.size() == 2) {
            configmap.insert(parts.at(0), parts.at(1));
        } else {
            qDebug() << "line syntax incorrect: " << parts << "ignored line";
        }
    }
    file.close();
}

QString ConfigHandler::GetConfigValue(QString val)
{
    return configmap.value(val);
}

#define CONFIG_KEY(Type, member, key, def, getter, Result, conversion)                                       \
    Result ConfigHandler::getter()                                                                           \
    {                                                                                                        \
        const auto it = configmap.constFind(QStringLiteral(key));                                            \
        if (it != configmap.constEnd())                                                                      \
            member = conversion(it.value());                                                                 \
        return static_cast<Result>(member);                                                                  \
    }
#define CONFIG_MEMBER(Type, member, def)
#include "config_keys.def"
#undef CONFIG_KEY
#undef CONFIG_MEMBER

QString ConfigHandler::get_HALQ_port(int intrasys_num)
{
    HALQ_port = QString();
    const auto it = configmap.constFind(QStringLiteral("HALQ_port_") + QString::number(intrasys_num));
    if (it != configmap.constEnd())
        HALQ_port = it.value();
    return HALQ_port;
}

QString ConfigHandler::get_logging_directory()
{
    const auto it = configmap.constFind(QStringLiteral("logging_directory"));
    if (it != configmap.constEnd()) {
        logging_directory = it.value();
        qDebug() << "logging_directory: " << logging_directory;
    }
    return logging_directory;
}

double ConfigHandler::get_power_watt_value()
{
    const auto it = configmap.constFind(QStringLiteral("power_watt_value"));
    if (it != configmap.constEnd()) {
        power_watt_value = textToReal(it.value());
        power_dbm_value = derivedDbm(power_watt_value);
    }
    return power_watt_value;
}

double ConfigHandler::get_power_dbm_value()
{
    get_power_watt_value();
    return power_dbm_value;
}

double ConfigHandler::get_SWP_power_watt()
{
    const auto it = configmap.constFind(QStringLiteral("SWP_power_watt"));
    if (it != configmap.constEnd()) {
        SWP_power_watt = textToReal(it.value());
        SWP_power_dbm = derivedDbm(SWP_power_watt);
    }
    return SWP_power_watt;
}

double ConfigHandler::get_SWP_power_dbm()
{
    get_SWP_power_watt();
    return SWP_power_dbm;
}
