// The board's command set: request argument formats, refusals and the RF-off writes for the program's end.

#ifndef COMMANDS_H
#define COMMANDS_H

#include <QSerialPort>
#include <QString>

// One free function per board command. Each builds one request line "$KEYWORD,channel,args...",
// sends it through serialWriteRead and returns the board's raw reply unjudged (the power readings
// parse their own reply; PWM triggering answers modes 2 and 3 itself).

// Argument formats of the request lines. The real formats give the null text for a value that is not a
// finite number (NaN, infinity); a command with such an argument is not sent and returns, instead of a
// reply, its keyword and channel followed by NOT_SENT_TEXT (no ",OK", no line end).
QString requestBool(bool value);    // "1" / "0"
QString requestInt(int value);      // decimal integer
QString requestTrunc(double value); // truncated toward zero, as an integer
QString requestG6(double value);    // six significant digits, Qt's 'g' form
QString requestF1(double value);    // exactly one decimal

inline constexpr const char *NOT_SENT_TEXT = ",not sent: value is not a finite number";
// What follows keyword and channel in place of a reply when RF on is asked for while the program is
// ending (a stop request, the teardown).
inline constexpr const char *STOPPING_TEXT = ",not sent: the program is stopping";
// The refusal a command returns in place of a reply (an argument that is not a finite number, unless
// another reason is given); also written as a console line.
QString notSentRefusal(const char *keyword, const QString &channel, const char *reason = NOT_SENT_TEXT);

// Set commands and actions.
QString serial_setChannel(QSerialPort &serial, QString channel);
// RF on is refused unsent while the program is ending (STOPPING_TEXT); RF off always goes out.
QString serial_setRF_enable(QSerialPort &serial, QString channel, bool input);
// The RF-off request "$ECS,channel,0" written on its own: no drain before it, no reply awaited, at most
// the transport's write wait (250 ms) for the bytes to go out. For the last moment before the program
// ends, when a full exchange could hang or fail again.
void serial_setRF_off_unanswered(QSerialPort &serial, QString channel);
// The same request behind a line end ("\n$ECS,channel,0\n"), for a port on which part of a line may
// still be queued or cut (remote command mode, a reopened port): it never joins or splits another
// line. No reply awaited; waits up to wait_ms until the port has handed it, and all queued in front of
// it, to the system. True when it did.
bool serial_setRF_off_behind_line_end(QSerialPort &serial, QString channel, int wait_ms);
// For the program's end when the board port is closed (a reconnect's pause, a read error, a failed
// reopening): opens the port's last known name once (failing that, the first port the board search
// finds), writes the RF-off behind a line end unanswered and closes the port again, with console
// lines; never a box. False when no port opened or took the request.
bool serial_setRF_off_through_closed_port(QSerialPort &serial, QString channel);
// Prebuilds the same request for the ends where no exchange can run at all (a second stop signal, a
// crash, an exit() inside a library): lastgasp.h writes it to the board port's descriptor.
void armLastGaspRfOff(const QString &channel);
QString serial_setIdle_enable(QSerialPort &serial, QString channel, bool input);
QString serial_set_PA_type(QSerialPort &serial, QString channel, int PA_type);
QString serial_set_clock_source(QSerialPort &serial, QString channel, int clock_source);
QString serial_clearError(QSerialPort &serial, QString channel, bool console_output_enabled);
QString serial_setAutoGain_enable(QSerialPort &serial, QString channel, bool input);
QString serial_setAnalogInput(QSerialPort &serial, QString channel, bool enable, int modulator_select,
                              double power_min, int ADC_min, double power_max, double ADC_max);
QString serial_setFrequency(QSerialPort &serial, QString channel, double input_freq_MHz);
QString serial_setPower_dbm(QSerialPort &serial, QString channel, double input_power_dbm);
QString serial_setPower_watt(QSerialPort &serial, QString channel, double input_power_watt);
QString serial_setPhase(QSerialPort &serial, QString channel, double input_phase);
QString serial_setHalqPower_dbm(QSerialPort &serial, QString channel, double halq_power_dbm);
QString serial_setMagnitude(QSerialPort &serial, QString channel, double magnitude);
QString serial_setVGA_attenuation(QSerialPort &serial, QString channel, double attenuation_value);
QString serial_setPWM_enable(QSerialPort &serial, QString channel, bool input, double input_percentage);
QString serial_setPWM_DC(QSerialPort &serial, QString channel, double input_percentage);
QString serial_setPWM_freq(QSerialPort &serial, QString channel, double input_freq_Hz,
                           double correction_factor, double delay);
QString serial_setPWM_triggering(QSerialPort &serial, QString channel, int PWM_trigger_mode, int slave_port,
                                 int slave_pin, int master_port, int master_pin, int trigger_pulse,
                                 int refresh_rate);
QString serial_setDLL_enable(QSerialPort &serial, QString channel, bool input);
QString serial_setDLL_settings(QSerialPort &serial, QString channel, double DLL_freq_low,
                               double DLL_freq_high, double DLL_start_freq, double DLL_step_freq,
                               double DLL_threshold, int DLL_main_delay);
QString serial_setALL_enable(QSerialPort &serial, QString channel, bool input);
QString serial_setALL_settings(QSerialPort &serial, QString channel, double lowerFreq, double upperFreq,
                               double threshold);
QString serial_set_DVGA_forward(QSerialPort &serial, QString channel, bool input, double attenuation);
QString serial_set_DVGA_reflected(QSerialPort &serial, QString channel, bool input, double attenuation);

// Queries.
QString serial_getRF_status(QSerialPort &serial, QString channel, bool console_output_enabled);
QString serial_get_PA_type(QSerialPort &serial, QString channel);
QString serial_get_clock_source(QSerialPort &serial, QString channel);
QString serial_getIdentity(QSerialPort &serial, QString channel);
QString serial_getStatus(QSerialPort &serial, QString channel, bool console_output_enabled);
QString serial_getVersion(QSerialPort &serial, QString channel);
void serial_readPower_dbm(QSerialPort &serial, QString channel, double &frw, double &rfl,
                          bool console_output_enabled);
void serial_readPower_watt(QSerialPort &serial, QString channel, double &frw, double &rfl,
                           bool console_output_enabled);
QString serial_getTemperature(QSerialPort &serial, QString channel, bool console_output_enabled);
QString serial_getFrequency(QSerialPort &serial, QString channel, bool console_output_enabled);
QString serial_getPower_dbm(QSerialPort &serial, QString channel);
QString serial_getPower_watt(QSerialPort &serial, QString channel);
QString serial_getPhase(QSerialPort &serial, QString channel);
QString serial_getHalqPower_dbm(QSerialPort &serial, QString channel);
QString serial_getMagnitude(QSerialPort &serial, QString channel, bool console_output_enabled);
QString serial_getVGA_attenuation(QSerialPort &serial, QString channel, bool console_output_enabled);
QString serial_getPWM_settings(QSerialPort &serial, QString channel);
QString serial_getDLL_status(QSerialPort &serial, QString channel);
QString serial_getDLL_settings(QSerialPort &serial, QString channel);
QString serial_getALL_status(QSerialPort &serial, QString channel);
QString serial_getALL_settings(QSerialPort &serial, QString channel);
QString serial_get_DVGA_forward(QSerialPort &serial, QString channel);
QString serial_get_DVGA_reflected(QSerialPort &serial, QString channel);

// The test command: sends "$TST,channel,count" through the write-read with console output on.
// Nothing calls it yet; it sits with the other one-line commands rather than with the sweep.
QString serial_Test(QSerialPort &serial, QString channel, int count);

#endif // COMMANDS_H
