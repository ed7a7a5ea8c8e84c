// ConfigHandler, the configuration reader.

#ifndef CONFIGHANDLER_H
#define CONFIGHANDLER_H

#include <QCoreApplication>
#include <QMap>
#include <QString>

// The parsed configuration file: a map from key text to value text plus one typed member per key.
// Each getter looks its key up again on every call, converts the text and returns its member, which
// keeps the built-in default while the key is absent. The file is only ever read.
class ConfigHandler
{
public:
    explicit ConfigHandler(QString filename);

    QMap<QString, QString> configmap;

    QString GetConfigValue(QString val);

    QString get_HALQ_port(int intrasys_num);
    QString get_logging_directory();
    double get_power_watt_value();
    double get_power_dbm_value();
    double get_SWP_power_watt();
    double get_SWP_power_dbm();

#define CONFIG_KEY(Type, member, key, def, getter, Result, conversion) Result getter();
#define CONFIG_MEMBER(Type, member, def)
#include "config_keys.def"
#undef CONFIG_KEY
#undef CONFIG_MEMBER

private:
    void ReadConfig(QString filename);

#define CONFIG_KEY(Type, member, key, def, getter, Result, conversion) Type member;
#define CONFIG_MEMBER(Type, member, def) Type member;
#include "config_keys.def"
#undef CONFIG_KEY
#undef CONFIG_MEMBER
};

#endif // CONFIGHANDLER_H
