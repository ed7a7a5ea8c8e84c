// The read-back parsers and the values they return.

#ifndef READBACK_H
#define READBACK_H

#include <QString>

#include <cstdint>
#include <optional>

// The board's replies to the read-back queries, parsed: one function per reply kind, named after its
// keyword, returning the values a matching reply holds or nothing. Real fields are "digits.digits" with
// a literal decimal point and an optional minus sign; the channel digits after the keyword are matched
// but not compared. The window's parsers send the query and apply what these return.

// "$DCG," (PWM settings).
struct PWMSettingsReadBack
{
    int frequency = 0;
    int correction_factor = 0;
    int trigger_mode = 0;
    int slave_port = 0;
    int slave_pin = 0;
    int master_port = 0;
    int master_pin = 0;
    double delay = 0;
    int duty_cycle = 0; // 100: continuous wave, 0: external trigger
};
std::optional<PWMSettingsReadBack> parseDCGReply(const QString &reply);

// "$DLCG," (DLL settings, MHz, dB, ms).
struct DLLSettingsReadBack
{
    double lower = 0;
    double upper = 0;
    double start = 0;
    double step = 0;
    double threshold = 0;
    int main_delay = 0;
};
std::optional<DLLSettingsReadBack> parseDLCGReply(const QString &reply);

// "$ALCG," (ALL settings, V).
struct ALLSettingsReadBack
{
    double lower = 0;
    double upper = 0;
    double threshold = 0;
};
std::optional<ALLSettingsReadBack> parseALCGReply(const QString &reply);

// "$FWDG," and "$RFLG," (a detector gain stage).
struct GainStageReadBack
{
    bool amplifier_enabled = false;
    double attenuation = 0;
};
std::optional<GainStageReadBack> parseFWDGReply(const QString &reply);
std::optional<GainStageReadBack> parseRFLGReply(const QString &reply);

// "$VER," (firmware version): the four numbers and the text shown for them ("a.b.c", ".d" when d > 0).
struct FirmwareReadBack
{
    int version[4] = {0, 0, 0, 0};
    QString text;
};
std::optional<FirmwareReadBack> parseVERReply(const QString &reply);

// On/off switches: "$DLEG,", "$ALEG,", "$ECG," (RF).
std::optional<bool> parseDLEGReply(const QString &reply);
std::optional<bool> parseALEGReply(const QString &reply);
std::optional<bool> parseECGReply(const QString &reply);

// Single numbers: frequency (MHz), phase, VGA attenuation, IQ magnitude, board power (dBm), temperature,
// output power (W, dBm).
std::optional<double> parseFCGReply(const QString &reply);
std::optional<double> parsePCGReply(const QString &reply);
std::optional<double> parseGCGReply(const QString &reply);
std::optional<double> parseMCGReply(const QString &reply);
std::optional<double> parsePWRSGDGReply(const QString &reply);
std::optional<double> parsePTGReply(const QString &reply);
std::optional<double> parsePWRGReply(const QString &reply);
std::optional<double> parsePWRDGReply(const QString &reply);

// Whole numbers: PA type, clock source, and the status word ("$ST,", hexadecimal, an optional "0x";
// text that is not hexadecimal reads 0).
std::optional<int> parsePATGReply(const QString &reply);
std::optional<int> parseCSGReply(const QString &reply);
std::optional<uint32_t> parseSTReply(const QString &reply);

#endif // READBACK_H
