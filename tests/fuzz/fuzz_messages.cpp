// Feeds arbitrary bytes to the supervisor's message-table reader as the messages file, then turns
// error words into texts with the table read.
#include "fuzzsupport.h"
#include "statuscheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("messages.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    StatusCheck checker(static_cast<QSerialPort *>(nullptr), QStringLiteral("1"), path, false);

    // Words from the input's first bytes, and the ones every table must answer: none, each bit, all.
    uint32_t fromInput = 0;
    std::memcpy(&fromInput, data, std::min(size, sizeof fromInput));
    for (const uint32_t word : {0u, 1u, 1u << 5, 1u << 27, 1u << 31, 0xffffffffu, fromInput})
        (void)checker.translate_SG_error(static_cast<int>(word));
    checker.error = fromInput;
    (void)checker.translate_SG_error();
    return 0;
}
