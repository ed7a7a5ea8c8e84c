// Feeds arbitrary bytes to the configuration reader as config.txt and asks every getter.
#include "confighandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
// Builds the application on the first call and keeps it for the whole process; argc and argv are
// static because the application holds on to them for its lifetime.
QCoreApplication *app()
{
    static int argc = 1;
    static char name[] = "fuzz_config";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return &instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    app();
    // Drops every Qt message, so warnings about malformed input do not flood the fuzzer's output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // One directory for the whole run; each input overwrites the same config.txt through Truncate.
    static QTemporaryDir dir;
    const QString path = dir.filePath("config.txt");
    {
        // The file closes at the end of this block, so the bytes are on disk before ConfigHandler
        // reads the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    ConfigHandler config(path);
    config.GetConfigValue(QStringLiteral("frequency_value"));
    config.get_HALQ_port(1);
    config.get_logging_directory();
    config.get_power_dbm_value();
    config.get_SWP_power_dbm();
// Each CONFIG_KEY entry of config_keys.def expands to a call of its getter, and CONFIG_MEMBER
// entries expand to nothing.
#define CONFIG_KEY(Type, member, key, def, getter, Result, conversion) (void)config.getter();
#define CONFIG_MEMBER(Type, member, def)
#include "config_keys.def"
#undef CONFIG_KEY
#undef CONFIG_MEMBER
    return 0;
}
