// Board, the simulator's model of the signal-generator board.

#ifndef SGSIM_BOARD_H
#define SGSIM_BOARD_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The simulated signal-generator board: its settings and readings, and the reply to every request
// line. Knows nothing about the pseudo-terminal, timing faults or logging.
class Board
{
public:
    struct Identity
    {
        std::string manufacturer = "Norvane RF Systems";
        std::string model = "SGX-2450";
        std::string serial = "NV24-00317"; // empty: the reply leaves the field out
    };

    // The reply lines to one request (each without "\r\n"); a sweep answers many.
    struct Answer
    {
        std::vector<std::string> lines;
        bool streamed = false; // lines are points of a sweep, sent one by one
    };

    explicit Board(std::string channel);

    // Answers one request line (terminator removed) at the given time in seconds.
    Answer handle(const std::string &request, double now);

    // Board-side events and settings that fault injection changes.
    // A reset puts every setting back to its power-on value and RF off, and sets error bit 5; the PA
    // type, identity and firmware stay.
    void simulateReset();
    void setRfOff() { rfEnabled = false; }
    void setStatusWord(uint32_t word) { statusOverride = word, statusOverridden = true; }
    void setErrorWord(uint32_t word) { errorWord = word; }
    void setFirmware(const std::array<int, 4> &version) { firmware = version; }
    void setFirmwareField(const std::string &field) { firmwareField = field; }
    void setPaType(int type) { paType = type; }
    // Readings without noise and a temperature that stays where it is: every reading query answers the
    // same while the settings stay (for measuring a readings tick in which nothing changes).
    void setSteady(bool on) { steady = on; }
    void setIdentity(const Identity &identity) { this->identity = identity; }

    const std::string &channel() const { return boardChannel; }

    static constexpr uint32_t RESET_DETECTED_BIT = 1u << 5;

private:
    struct Settings
    {
        bool idle = false;
        int clockSource = 0;
        bool autoGain = false;
        bool analogInput = false;
        int modulatorSelect = 0;
        double aisPowerMin = 0, aisPowerMax = 0, aisAdcMax = 0;
        int aisAdcMin = 0;
        double frequencyMHz = 2450.0;
        double powerDbm = 40.0; // output power setting; the watt setting is derived
        int phase = 0;
        double halqPowerDbm = 0.0;
        double magnitude = 50.0;
        double vgaAttenuation = 10.0;
        int pwmFrequency = 1000;
        double pwmCorrection = 0;
        double pwmDelay = 0;
        int pwmTriggerMode = 1;
        int pwmDuty = 100; // 100 continuous wave, 0 external triggering, else percent
        bool dllEnabled = false;
        double dllLow = 2400, dllHigh = 2500, dllStart = 2450, dllStep = 0.5, dllThreshold = 0.5;
        int dllDelay = 100;
        bool allEnabled = false;
        double allLow = 0.5, allHigh = 1.5, allThreshold = 0.75;
        bool fwdAmplifier = false, rflAmplifier = false;
        double fwdAttenuation = 0, rflAttenuation = 0;
    };

    std::string reply(const std::string &keyword, const std::string &fields) const;
    std::string ok(const std::string &keyword) const;
    std::string err(const std::string &keyword) const;
    Answer setCommand(const std::string &keyword, const std::vector<std::string> &args);
    Answer query(const std::string &keyword);
    Answer sweep(const std::string &keyword, const std::vector<std::string> &args);
    void advance(double now);
    double reflectionFraction(double frequencyMHz) const;
    double forwardWatt() const;
    double nextNoise();
    uint32_t statusWord() const;

    std::string boardChannel;
    Identity identity;
    std::array<int, 4> firmware{{1, 6, 4, 0}};
    std::string firmwareField = "SGX";
    int paType = 2;
    bool rfEnabled = false;
    uint32_t errorWord = 0;
    uint32_t statusOverride = 0;
    bool statusOverridden = false;
    Settings settings;
    double temperature = 25.0;
    double lastTime = -1;
    double dllFrequency = 2450.0; // frequency the lock loop is tracking
    uint32_t noiseState = 12345;
    bool steady = false;
};

#endif // SGSIM_BOARD_H
