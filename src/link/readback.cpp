// The read-back parsers: one reply pattern per keyword, compiled once, its matched fields read as numbers.

#include "readback.h"

#include "textio.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Reply patterns. Real fields are taken as "digits.digits" with a literal decimal point and an
// optional minus sign, so "2450" never reads as 24 MHz and a negative dBm set point is not ignored.
const QString pattern_DCG =
    QStringLiteral(R"(\$DCG,\d+,(\d+),(\d+),(\d+),(\d+),(\d+),(\d+),(\d+),(-?\d+)\.(\d+),(\d+)\r\n)");
const QString pattern_DLCG = QStringLiteral(
    R"(\$DLCG,\d+,(-?\d+)\.(\d+),(-?\d+)\.(\d+),(-?\d+)\.(\d+),(-?\d+)\.(\d+),(-?\d+)\.(\d+),(\d+)\r\n)");
const QString pattern_DLEG = QStringLiteral(R"(\$DLEG,\d+,(\d+)\r\n)");
const QString pattern_ALCG = QStringLiteral(R"(\$ALCG,\d+,(-?\d+)\.(\d+),(-?\d+)\.(\d+),(-?\d+)\.(\d+)\r\n)");
const QString pattern_ALEG = QStringLiteral(R"(\$ALEG,\d+,(\d+)\r\n)");
const QString pattern_FCG = QStringLiteral(R"(\$FCG,\d+,(-?\d+)\.(\d+)\r\n)");
const QString pattern_PCG = QStringLiteral(R"(\$PCG,\d+,(-?\d+)\.(\d+)\r\n)");
const QString pattern_ECG = QStringLiteral(R"(\$ECG,\d+,(\d+)\r\n)");
const QString pattern_GCG = QStringLiteral(R"(\$GCG,\d+,(-?\d+)\.(\d+)\r\n)");
const QString pattern_MCG = QStringLiteral(R"(\$MCG,\d+,(-?\d+)\.(\d+)\r\n)");
const QString pattern_PWRSGDG = QStringLiteral(R"(\$PWRSGDG,\d+,(-?\d+)\.(\d+)\r\n)");
// The second group ends with the line end; the number still reads since the line end is white space.
const QString pattern_PWRG = QStringLiteral(R"(\$PWRG,\d+,(-?\d+)\.(\d+\r\n))");
const QString pattern_PWRDG = QStringLiteral(R"(\$PWRDG,\d+,(-?\d+)\.(\d+)\r\n)");
const QString pattern_FWDG = QStringLiteral(R"(\$FWDG,\d+,(\d+),(-?\d+)\.(\d+)\r\n)");
const QString pattern_RFLG = QStringLiteral(R"(\$RFLG,\d+,(\d+),(-?\d+)\.(\d+)\r\n)");
const QString pattern_PATG = QStringLiteral(R"(\$PATG,\d+,(\d+)\r\n)");
const QString pattern_CSG = QStringLiteral(R"(\$CSG,\d+,(\d+)\r\n)");
const QString pattern_ST = QStringLiteral(R"(\$ST,\d+,(\S+),(\S+)\r\n)");
// Each parser compiles its pattern once, into a function-local static, on its first reply: the
// readings tick parses replies every 200 ms, and compiling a pattern costs far more than matching it.

// Groups g and g + 1 joined with a "." and read as one number; white space around it is ignored.
double realField(const QRegularExpressionMatch &m, int g)
{
    return (m.captured(g) + "." + m.captured(g + 1)).trimmed().toDouble();
}

int intField(const QRegularExpressionMatch &m, int g)
{
    return m.captured(g).trimmed().toInt();
}

bool flagField(const QRegularExpressionMatch &m, int g)
{
    return intField(m, g) != 0;
}

std::optional<double> singleReal(const QRegularExpression &pattern, const QString &reply)
{
    const QRegularExpressionMatch m = pattern.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    return realField(m, 1);
}

std::optional<int> singleInt(const QRegularExpression &pattern, const QString &reply)
{
    const QRegularExpressionMatch m = pattern.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    return intField(m, 1);
}

std::optional<bool> singleFlag(const QRegularExpression &pattern, const QString &reply)
{
    const QRegularExpressionMatch m = pattern.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    return flagField(m, 1);
}

std::optional<GainStageReadBack> gainStage(const QRegularExpression &pattern, const QString &reply)
{
    const QRegularExpressionMatch m = pattern.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    GainStageReadBack stage;
    stage.amplifier_enabled = flagField(m, 1);
    stage.attenuation = realField(m, 2);
    return stage;
}

} // namespace

std::optional<PWMSettingsReadBack> parseDCGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_DCG);
    const QRegularExpressionMatch m = pattern.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    PWMSettingsReadBack pwm;
    pwm.frequency = intField(m, 1);
    pwm.correction_factor = intField(m, 2);
    pwm.trigger_mode = intField(m, 3);
    pwm.slave_port = intField(m, 4);
    pwm.slave_pin = intField(m, 5);
    pwm.master_port = intField(m, 6);
    pwm.master_pin = intField(m, 7);
    pwm.delay = realField(m, 8);
    pwm.duty_cycle = intField(m, 10);
    return pwm;
}

std::optional<DLLSettingsReadBack> parseDLCGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_DLCG);
    const QRegularExpressionMatch m = pattern.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    DLLSettingsReadBack dll;
    dll.lower = realField(m, 1);
    dll.upper = realField(m, 3);
    dll.start = realField(m, 5);
    dll.step = realField(m, 7);
    dll.threshold = realField(m, 9);
    dll.main_delay = intField(m, 11);
    return dll;
}

std::optional<ALLSettingsReadBack> parseALCGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_ALCG);
    const QRegularExpressionMatch m = pattern.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    ALLSettingsReadBack all;
    all.lower = realField(m, 1);
    all.upper = realField(m, 3);
    all.threshold = realField(m, 5);
    return all;
}

std::optional<GainStageReadBack> parseFWDGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_FWDG);
    return gainStage(pattern, reply);
}

std::optional<GainStageReadBack> parseRFLGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_RFLG);
    return gainStage(pattern, reply);
}

// A reply too short to hold all four numbers is treated like one that fails the test.
std::optional<FirmwareReadBack> parseVERReply(const QString &reply)
{
    const QStringList pieces = reply.split(",", Qt::KeepEmptyParts);
    if (!reply.contains("$VER,") || !reply.contains("\r\n") || pieces.size() < 7)
        return std::nullopt;
    FirmwareReadBack firmware;
    for (int i = 0; i < 4; ++i)
        firmware.version[i] = pieces.at(3 + i).trimmed().toInt();
    firmware.text =
        QString("%1.%2.%3").arg(firmware.version[0]).arg(firmware.version[1]).arg(firmware.version[2]);
    if (firmware.version[3] > 0)
        firmware.text += "." + QString::number(firmware.version[3]);
    return firmware;
}

std::optional<bool> parseDLEGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_DLEG);
    return singleFlag(pattern, reply);
}

std::optional<bool> parseALEGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_ALEG);
    return singleFlag(pattern, reply);
}

std::optional<bool> parseECGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_ECG);
    return singleFlag(pattern, reply);
}

std::optional<double> parseFCGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_FCG);
    return singleReal(pattern, reply);
}

std::optional<double> parsePCGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_PCG);
    return singleReal(pattern, reply);
}

std::optional<double> parseGCGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_GCG);
    return singleReal(pattern, reply);
}

std::optional<double> parseMCGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_MCG);
    return singleReal(pattern, reply);
}

std::optional<double> parsePWRSGDGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_PWRSGDG);
    return singleReal(pattern, reply);
}

// A reply too short to hold the temperature piece is treated like one that fails the test.
std::optional<double> parsePTGReply(const QString &reply)
{
    if (!containsAscii(reply, QLatin1String("$PTG,")) || !containsAscii(reply, QLatin1String("\r\n")) ||
        containsAscii(reply, QLatin1String("ERR")))
        return std::nullopt;
    // The third comma-separated piece, found in place (the reply is read on every readings tick).
    const int first = reply.indexOf(QLatin1Char(','));
    const int second = first < 0 ? -1 : reply.indexOf(QLatin1Char(','), first + 1);
    if (second < 0)
        return std::nullopt;
    const int third = reply.indexOf(QLatin1Char(','), second + 1);
    return reply.midRef(second + 1, third < 0 ? -1 : third - second - 1).trimmed().toDouble();
}

std::optional<double> parsePWRGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_PWRG);
    return singleReal(pattern, reply);
}

std::optional<double> parsePWRDGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_PWRDG);
    return singleReal(pattern, reply);
}

std::optional<int> parsePATGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_PATG);
    return singleInt(pattern, reply);
}

std::optional<int> parseCSGReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_CSG);
    return singleInt(pattern, reply);
}

std::optional<uint32_t> parseSTReply(const QString &reply)
{
    static const QRegularExpression pattern(pattern_ST, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(2).toUInt(nullptr, 16);
}
