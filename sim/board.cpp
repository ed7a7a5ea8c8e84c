// The simulator's board model: set commands and queries on its settings, the resonance, detector noise and PA
// temperature that the readings follow, sweep streams and the board reset.

#include "board.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The match follows 1 / (1 + x²) around this centre, with x the distance in half widths (see
// reflectionFraction); the lock loop's goal in advance() is this centre clamped into the lock
// range.
constexpr double RESONANCE_MHZ = 2450.0;
constexpr double RESONANCE_HALF_WIDTH_MHZ = 8.0;
constexpr double MATCHED_REFLECTION = 0.04; // reflected fraction of the power at resonance
constexpr double NOISE_FLOOR_DBM = -30.0;   // detector reading without RF
constexpr double AMBIENT_C = 25.0;
// Time constant of the first-order approach of temperature to its target in advance(): after 60 s
// at unchanged power the reading has covered about 63 % of the gap (1 - e^-1).
constexpr double HEATING_TIME_CONSTANT_S = 60.0;
// Upper bound on (stop - start) / step + 1 for a sweep; 2400 to 2500 MHz in 0.5 MHz steps is 201
// points, far below it.
constexpr int MAX_SWEEP_POINTS = 20001;

// Splits at every separator and keeps empty fields, so the result always has at least one element:
// "FCG,1," gives "FCG", "1" and "", and an empty text gives one empty field.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        // When end is npos, end - start still reaches past the text, so substr takes the
        // remainder.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Accepts only a whole, finite number: trailing characters, an ERANGE overflow, "inf" and "nan"
// all fail. value may already be overwritten when false is returned, which setCommand tolerates
// because it parses into a copy.
bool toDouble(const std::string &text, double &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Base 10 only, with no trailing characters; value is assigned only after every check passes, so
// it keeps its old content on failure.
bool toInt(const std::string &text, int &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < -2147483647L || parsed > 2147483647L)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Only the exact texts "0" and "1" count; "true", " 1" or "01" fail.
bool toBool(const std::string &text, bool &value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

// A real with a decimal point and the given number of decimals; never "-0.00".
std::string real(double value, int decimals)
{
    // Values that would round to zero at this precision become +0.0; with 2 decimals anything
    // below 0.005 in magnitude, such as -0.004, prints "0.00".
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string integer(long long value)
{
    return std::to_string(value);
}

// 40 dBm gives 10^4 mW = 10 W, and wattToDbm(10) gives 40 back.
double dbmToWatt(double dbm)
{
    return std::pow(10.0, dbm / 10.0) / 1000.0;
}

double wattToDbm(double watt)
{
    // Needs a positive watt value: PWRS checks value > 0, and PPDG converts only while RF is on,
    // when forward and reflected power are both above zero.
    return 10.0 * std::log10(watt) + 30.0;
}

} // namespace

Board::Board(std::string channel) : boardChannel(std::move(channel)) {}

// Every reply has the form "$KEYWORD,CHANNEL,FIELDS", e.g. "$PTG,1,25.0" for a temperature query
// on channel 1.
std::string Board::reply(const std::string &keyword, const std::string &fields) const
{
    return "$" + keyword + "," + boardChannel + "," + fields;
}

std::string Board::ok(const std::string &keyword) const
{
    return reply(keyword, "OK");
}

std::string Board::err(const std::string &keyword) const
{
    return reply(keyword, "ERR");
}

// The error word is ORed, so earlier error bits survive next to the reset bit. Temperature,
// lastTime and the noise state carry on across a reset.
void Board::simulateReset()
{
    settings = Settings();
    rfEnabled = false;
    statusOverridden = false;
    // The lock loop restarts from the power-on start frequency, as DLES does when it turns the
    // loop on.
    dllFrequency = settings.dllStart;
    errorWord |= RESET_DETECTED_BIT;
}

double Board::reflectionFraction(double frequencyMHz) const
{
    // At 2450 MHz detune is 0 and the fraction is 0.04; at 2458 MHz detune is 1 and it is 1 - 0.96
    // / 2 = 0.52; far from resonance it tends to 1.
    const double detune = (frequencyMHz - RESONANCE_MHZ) / RESONANCE_HALF_WIDTH_MHZ;
    return 1.0 - (1.0 - MATCHED_REFLECTION) / (1.0 + detune * detune);
}

// Uniform noise in [-1, 1] from a fixed seed, so runs repeat.
double Board::nextNoise()
{
    // Steady mode returns zero without moving noiseState, so the sequence resumes where it stopped
    // once steady is turned off.
    if (steady)
        return 0.0;
    // Linear congruential step; the 32-bit unsigned arithmetic wraps modulo 2^32.
    noiseState = noiseState * 1103515245u + 12345u;
    // Bits 16 to 30 give 0 to 32767; dividing by 16383.5 maps them onto 0 to 2, so 0 gives -1 and
    // 32767 gives +1.
    return ((noiseState >> 16) & 0x7fff) / 16383.5 - 1.0;
}

double Board::forwardWatt() const
{
    // settings.powerDbm keeps its value while RF is off; only the forward power drops to zero.
    return rfEnabled ? dbmToWatt(settings.powerDbm) : 0.0;
}

uint32_t Board::statusWord() const
{
    // An override from setStatusWord stands until simulateReset clears statusOverridden; the
    // computed bits are ignored meanwhile.
    if (statusOverridden)
        return statusOverride;
    // Bit 0 RF on, bit 1 PWM active, bit 2 DLL on, bit 3 ALL on.
    return (rfEnabled ? 1u : 0u) | (settings.pwmDuty != 100 ? 2u : 0u) | (settings.dllEnabled ? 4u : 0u) |
           (settings.allEnabled ? 8u : 0u);
}

// Moves the readings on to the given time: temperature follows the dissipated power, the lock loop
// steps towards the resonance.
void Board::advance(double now)
{
    // The first call only records the time, so temperature cannot move before a second request;
    // after that, elapsed is the real time between requests.
    const double elapsed = lastTime < 0 ? 0.0 : now - lastTime;
    lastTime = now;
    // With the lock loop on, the tracked frequency sets the reflection, so heating drops as the
    // loop reaches resonance.
    const double frequency = settings.dllEnabled ? dllFrequency : settings.frequencyMHz;
    const double forward = forwardWatt();
    // At 40 dBm (10 W) on resonance: 25 + 0.5 + 0.15 * 10 * 0.04 = 25.56 °C; at 2458 MHz the last
    // term becomes 0.78, giving 26.28 °C.
    const double target = AMBIENT_C + 0.05 * forward + 0.15 * forward * reflectionFraction(frequency);
    // lastTime still advances in steady mode, so no heating is caught up when steady is turned
    // off.
    if (!steady)
        temperature += (target - temperature) * (1.0 - std::exp(-elapsed / HEATING_TIME_CONSTANT_S));

    // The loop moves one dllStep per handled request, not per second, and only while RF is on; a
    // zero or negative step leaves it where it is.
    if (settings.dllEnabled && rfEnabled && settings.dllStep > 0) {
        // The goal is the resonance clamped into [dllLow, dllHigh]; with a range of 2460 to 2500
        // it is 2460. DLCS keeps dllLow <= dllHigh, so the clamp is well defined.
        const double goal = std::min(std::max(RESONANCE_MHZ, settings.dllLow), settings.dllHigh);
        // Landing exactly on the goal once it is within one step keeps the loop from oscillating
        // around it: from 2450.3 with a 0.5 step it goes straight to 2450.
        if (std::fabs(goal - dllFrequency) <= settings.dllStep)
            dllFrequency = goal;
        else
            dllFrequency += goal > dllFrequency ? settings.dllStep : -settings.dllStep;
    }
}

// advance runs before any check, so time, temperature and the lock loop move on even for rejected
// lines. A line without a leading '$' gets ",ERR", a missing channel "$KEYWORD,ERR", and a wrong
// channel echoes the requested channel rather than this board's.
Board::Answer Board::handle(const std::string &request, double now)
{
    advance(now);
    // A lone "$" is rejected here, before any splitting.
    if (request.size() < 2 || request[0] != '$')
        return {{",ERR"}};
    // fields[0] always exists because split returns at least one element.
    std::vector<std::string> fields = split(request.substr(1), ',');
    const std::string keyword = fields[0];
    if (fields.size() < 2)
        return {{"$" + keyword + ",ERR"}};
    if (fields[1] != boardChannel)
        return {{"$" + keyword + "," + fields[1] + ",ERR"}};
    const std::vector<std::string> args(fields.begin() + 2, fields.end());

    if (keyword == "SWPD" || keyword == "SWP")
        return sweep(keyword, args);
    // Only a request without arguments can be a query. A known query keyword answers here; an
    // unknown one, or an argument-less set command such as CHANS, ERRC or RST, falls through to
    // setCommand, which answers ERR to anything it does not know.
    if (args.empty()) {
        Answer answer = query(keyword);
        if (!answer.lines.empty())
            return answer;
    }
    return setCommand(keyword, args);
}

// The readings are computed before the keyword is matched, so every call, even for a keyword that
// is no query, draws one noise value. An unknown keyword yields an empty Answer, which handle
// takes as a cue to try a set command.
Board::Answer Board::query(const std::string &keyword)
{
    const double frequency = settings.dllEnabled ? dllFrequency : settings.frequencyMHz;
    const double forward = forwardWatt();
    const double reflected = forward * reflectionFraction(frequency);
    const double noise = nextNoise();

    if (keyword == "ECG")
        return {{reply(keyword, integer(rfEnabled))}};
    if (keyword == "PATG")
        return {{reply(keyword, integer(paType))}};
    if (keyword == "CSG")
        return {{reply(keyword, integer(settings.clockSource))}};
    if (keyword == "IDN") {
        std::string fields = identity.manufacturer + "," + identity.model;
        if (!identity.serial.empty())
            fields += "," + identity.serial;
        return {{reply(keyword, fields)}};
    }
    if (keyword == "ST") {
        char words[32];
        // Both words in lowercase hex without a prefix: RF on with the lock loop enabled and no
        // errors gives "5,0", and after a reset the error word reads "20".
        std::snprintf(words, sizeof words, "%x,%x", statusWord(), errorWord);
        return {{reply(keyword, words)}};
    }
    if (keyword == "VER")
        return {{reply(keyword, firmwareField + "," + integer(firmware[0]) + "," + integer(firmware[1]) +
                                    "," + integer(firmware[2]) + "," + integer(firmware[3]))}};
    if (keyword == "PPDG") {
        // At 40 dBm on resonance the reflected reading is 10 * log10(0.4) + 30 ≈ 26.02 dBm before
        // noise. With RF off both detectors read the floor, with the same noise sample added to
        // one and subtracted from the other.
        const double fwd = rfEnabled ? wattToDbm(forward) + 0.05 * noise : NOISE_FLOOR_DBM + noise;
        const double rfl = rfEnabled ? wattToDbm(reflected) + 0.2 * noise : NOISE_FLOOR_DBM - noise;
        return {{reply(keyword, real(fwd, 2) + "," + real(rfl, 2))}};
    }
    // The noise here is relative: up to ±1 % on forward and ±5 % on reflected watts; with RF off
    // both print 0.000.
    if (keyword == "PPG")
        return {{reply(keyword, real(forward * (1 + 0.01 * noise), 3) + "," +
                                    real(reflected * (1 + 0.05 * noise), 3))}};
    if (keyword == "PTG")
        return {{reply(keyword, real(temperature + 0.1 * noise, 1))}};
    // While the lock loop is on this reports the tracked frequency, not the set one.
    if (keyword == "FCG")
        return {{reply(keyword, real(frequency, 6))}};
    if (keyword == "PWRDG")
        return {{reply(keyword, real(settings.powerDbm, 2))}};
    if (keyword == "PWRG")
        return {{reply(keyword, real(dbmToWatt(settings.powerDbm), 3))}};
    if (keyword == "PCG")
        return {{reply(keyword, real(settings.phase, 1))}};
    if (keyword == "PWRSGDG")
        return {{reply(keyword, real(settings.halqPowerDbm, 2))}};
    if (keyword == "MCG")
        return {{reply(keyword, real(settings.magnitude, 1))}};
    if (keyword == "GCG")
        return {{reply(keyword, real(settings.vgaAttenuation, 1))}};
    // Field order: PWM frequency, correction truncated toward zero (-2.7 gives -2), trigger mode,
    // four fixed zeros, delay, duty.
    if (keyword == "DCG")
        return {{reply(keyword, integer(settings.pwmFrequency) + "," +
                                    integer(static_cast<long long>(std::trunc(settings.pwmCorrection))) +
                                    "," + integer(settings.pwmTriggerMode) + ",0,0,0,0," +
                                    real(settings.pwmDelay, 1) + "," + integer(settings.pwmDuty))}};
    if (keyword == "DLEG")
        return {{reply(keyword, integer(settings.dllEnabled))}};
    if (keyword == "DLCG")
        return {{reply(keyword, real(settings.dllLow, 3) + "," + real(settings.dllHigh, 3) + "," +
                                    real(settings.dllStart, 3) + "," + real(settings.dllStep, 3) + "," +
                                    real(settings.dllThreshold, 2) + "," + integer(settings.dllDelay))}};
    if (keyword == "ALEG")
        return {{reply(keyword, integer(settings.allEnabled))}};
    if (keyword == "ALCG")
        return {{reply(keyword, real(settings.allLow, 3) + "," + real(settings.allHigh, 3) + "," +
                                    real(settings.allThreshold, 3))}};
    if (keyword == "FWDG")
        return {{reply(keyword, integer(settings.fwdAmplifier) + "," + real(settings.fwdAttenuation, 1))}};
    if (keyword == "RFLG")
        return {{reply(keyword, integer(settings.rflAmplifier) + "," + real(settings.rflAttenuation, 1))}};
    return {};
}

// Parses into a copy of the settings and commits only when the whole command is accepted, so a
// DCFS whose third field fails leaves everything as it was, even though the first fields were
// already written into next. rfEnabled, paType, errorWord and dllFrequency live outside Settings
// and change directly in their branches.
Board::Answer Board::setCommand(const std::string &keyword, const std::vector<std::string> &args)
{
    Settings next = settings;
    bool flag = false;
    int number = 0;
    double value = 0;
    // count(n) wants exactly n arguments, so a trailing comma adds an empty one: "$ECS,1,1," has
    // arguments "1" and "" and gets ERR.
    const auto count = [&args](std::size_t n) { return args.size() == n; };
    bool accepted = false;

    if (keyword == "CHANS" || keyword == "ERRC" || keyword == "RST") {
        accepted = count(0);
        if (accepted && keyword == "ERRC")
            errorWord = 0;
        // next must be refreshed after the reset, or the commit at the end would write the
        // settings from before the reset back.
        if (accepted && keyword == "RST") {
            simulateReset();
            next = settings;
        }
    } else if (keyword == "ECS" && count(1) && toBool(args[0], flag)) {
        rfEnabled = flag;
        accepted = true;
    } else if (keyword == "IDLES" && count(1) && toBool(args[0], flag)) {
        next.idle = flag;
        accepted = true;
    } else if (keyword == "PATS" && count(1) && toInt(args[0], number) && number >= 0) {
        paType = number;
        accepted = true;
    } else if (keyword == "CSS" && count(1) && toInt(args[0], number) && number >= 0 && number <= 3) {
        next.clockSource = number;
        accepted = true;
    } else if (keyword == "AGES" && count(1) && toBool(args[0], flag)) {
        next.autoGain = flag;
        accepted = true;
    } else if (keyword == "AIS" && count(6)) {
        accepted = toBool(args[0], next.analogInput) && toInt(args[1], next.modulatorSelect) &&
                   toDouble(args[2], next.aisPowerMin) && toInt(args[3], next.aisAdcMin) &&
                   toDouble(args[4], next.aisPowerMax) && toDouble(args[5], next.aisAdcMax);
    } else if (keyword == "FCS" && count(1) && toDouble(args[0], value) && value > 0) {
        next.frequencyMHz = value;
        accepted = true;
    } else if (keyword == "PWRDS" && count(1) && toDouble(args[0], value)) {
        next.powerDbm = value;
        accepted = true;
    } else if (keyword == "PWRS" && count(1) && toDouble(args[0], value) && value > 0) {
        // Watts are stored as dBm: PWRS 10 stores 40 dBm, and PWRG then answers 10.000.
        next.powerDbm = wattToDbm(value);
        accepted = true;
    } else if (keyword == "PCS" && count(1) && toInt(args[0], number)) {
        // C++ % keeps the sign of the dividend, hence the added 360: -90 becomes 270, and 450
        // becomes 90.
        next.phase = ((number % 360) + 360) % 360;
        accepted = true;
    } else if (keyword == "PWRSGDS" && count(1) && toDouble(args[0], value)) {
        next.halqPowerDbm = value;
        accepted = true;
    } else if (keyword == "MCS" && count(1) && toInt(args[0], number) && number >= 0 && number <= 100) {
        next.magnitude = number;
        accepted = true;
    } else if (keyword == "GCS" && count(1) && toDouble(args[0], value) && value >= 0) {
        next.vgaAttenuation = value;
        accepted = true;
    } else if (keyword == "DCS" && count(1) && toInt(args[0], number) && number >= 0 && number <= 100) {
        next.pwmDuty = number;
        accepted = true;
    } else if (keyword == "DCFS" && count(3)) {
        accepted = toInt(args[0], next.pwmFrequency) && next.pwmFrequency > 0 &&
                   toDouble(args[1], next.pwmCorrection) && toDouble(args[2], next.pwmDelay);
    } else if (keyword == "DCTS" && count(1) && toInt(args[0], number)) {
        next.pwmTriggerMode = number;
        accepted = true;
    } else if (keyword == "DLES" && count(1) && toBool(args[0], flag)) {
        // Only a change from off to on restarts tracking at dllStart; DLES 1 while the loop is
        // already on leaves the tracked frequency alone.
        if (flag && !next.dllEnabled)
            dllFrequency = next.dllStart;
        next.dllEnabled = flag;
        accepted = true;
    } else if (keyword == "DLCS" && count(6)) {
        // Rejecting dllLow > dllHigh keeps the clamp in advance() meaningful.
        accepted = toDouble(args[0], next.dllLow) && toDouble(args[1], next.dllHigh) &&
                   toDouble(args[2], next.dllStart) && toDouble(args[3], next.dllStep) &&
                   toDouble(args[4], next.dllThreshold) && toInt(args[5], next.dllDelay) &&
                   next.dllLow <= next.dllHigh;
    } else if (keyword == "ALES" && count(1) && toBool(args[0], flag)) {
        next.allEnabled = flag;
        accepted = true;
    } else if (keyword == "ALCS" && count(3)) {
        accepted = toDouble(args[0], next.allLow) && toDouble(args[1], next.allHigh) &&
                   toDouble(args[2], next.allThreshold);
    } else if (keyword == "FWDS" && count(2)) {
        accepted = toBool(args[0], next.fwdAmplifier) && toDouble(args[1], next.fwdAttenuation);
    } else if (keyword == "RFLS" && count(2)) {
        accepted = toBool(args[0], next.rflAmplifier) && toDouble(args[1], next.rflAttenuation);
    } else if (keyword == "TST" && count(1) && toInt(args[0], number)) {
        accepted = true;
    }

    if (!accepted)
        return {{err(keyword)}};
    settings = next;
    return {{ok(keyword)}};
}

// "$SWPD"/"$SWP": one line per point from start to stop, then the closing line.
Board::Answer Board::sweep(const std::string &keyword, const std::vector<std::string> &args)
{
    // Five fields: start, stop, step, power and a literal "0". The step must be positive and stop
    // not below start; start == stop gives a single point.
    double start = 0, stop = 0, step = 0, power = 0;
    if (args.size() != 5 || !toDouble(args[0], start) || !toDouble(args[1], stop) ||
        !toDouble(args[2], step) || !toDouble(args[3], power) || args[4] != "0" || step <= 0 ||
        stop < start || (stop - start) / step + 1 > MAX_SWEEP_POINTS)
        return {{err(keyword)}};
    // SWPD takes power in dBm; SWP takes it in watts, which must be positive.
    const bool dbm = keyword == "SWPD";
    if (!dbm && power <= 0)
        return {{err(keyword)}};

    // Points use only the request's power and the resonance model; RF state and the settings do
    // not enter a sweep.
    Answer answer;
    answer.streamed = true;
    // The 1e-9 margin keeps a quotient such as 199.9999999 from losing the last point: 2400 to
    // 2500 MHz in 0.5 MHz steps gives 201 points, the last at 2500.
    const int points = static_cast<int>(std::floor((stop - start) / step + 1e-9)) + 1;
    for (int i = 0; i < points; ++i) {
        const double frequency = start + i * step;
        const double fraction = reflectionFraction(frequency);
        // A noise value is drawn for every point even in SWP, which prints none, so both sweeps
        // move the noise sequence on by their number of points.
        const double noise = nextNoise();
        std::string fields = real(frequency, 3) + ",";
        // Reflected dBm is the power plus 10 * log10(fraction): on resonance 10 * log10(0.04) ≈
        // -13.98 dB, so 30 dBm reflects about 16.02 dBm.
        if (dbm)
            fields += real(power + 0.05 * noise, 2) + "," +
                      real(power + 10.0 * std::log10(fraction) + 0.2 * noise, 2);
        else
            fields += real(power, 3) + "," + real(power * fraction, 3);
        answer.lines.push_back(reply(keyword, fields));
    }
    // The SWPD closing line carries the channel; the SWP closing line is "$SWP,OK" without it.
    answer.lines.push_back(dbm ? ok(keyword) : "$SWP,OK");
    return answer;
}
