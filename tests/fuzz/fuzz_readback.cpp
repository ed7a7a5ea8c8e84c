// Every read-back reply parser on the fuzz input as the board's reply. They are pure functions, so each
// input goes through all of them, without a window or a port.
#include "readback.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    parseDCGReply(reply);
    parseDLCGReply(reply);
    parseALCGReply(reply);
    parseFWDGReply(reply);
    parseRFLGReply(reply);
    parseVERReply(reply);
    parseDLEGReply(reply);
    parseALEGReply(reply);
    parseECGReply(reply);
    parseFCGReply(reply);
    parsePCGReply(reply);
    parseGCGReply(reply);
    parseMCGReply(reply);
    parsePWRSGDGReply(reply);
    parsePTGReply(reply);
    parsePWRGReply(reply);
    parsePWRDGReply(reply);
    parsePATGReply(reply);
    parseCSGReply(reply);
    parseSTReply(reply);
    return 0;
}
