// The board commands: request lines built and sent, refused unsent for a value that is no finite number or RF
// on while the program ends; the RF-off writes for the program's end and the power readings' reply fields.

#include "commands.h"

#include "lastgasp.h"
#include "stopwait.h"
#include "textio.h"
#include "transport.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// "$", keyword, ",", channel, then "," and each argument.
// Sized once and appended in place: the readings tick builds three of these every 200 ms.
QString request(const char *keyword, const QString &channel, const QStringList &arguments = {})
{
    const QLatin1String name(keyword);
    int size = 2 + name.size() + channel.size();
    for (const QString &argument : arguments)
        size += 1 + argument.size();
    QString line;
    line.reserve(size);
    line += QLatin1Char('$');
    line += name;
    line += QLatin1Char(',');
    line += channel;
    for (const QString &argument : arguments) {
        line += QLatin1Char(',');
        line += argument;
    }
    return line;
}

// A request with an argument that has no text (a value that is not a finite number) is not sent: the
// board would read "nan" or "inf" as some setting of its own, and substituting a number (0 dB
// attenuation is full gain) could be worse. The caller gets a refusal in place of the board's reply,
// which its reply checker shows to the operator and answers by reading the setting back.
QString send(QSerialPort &serial, const char *keyword, const QString &channel, const QStringList &arguments,
             bool output_to_console)
{
    for (const QString &argument : arguments) {
        if (argument.isNull())
            return notSentRefusal(keyword, channel);
    }
    return serialWriteRead(serial, request(keyword, channel, arguments), output_to_console);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The forward and reflected power of a "$PPDG"/"$PPG" reply: with every CR and LF taken out, it must
// hold "$", the keyword and "," and no ",ERR"; the third and fourth comma-separated fields of the
// whole text are the two powers (a field that is no number reads as 0). The usual reply, one line
// ending in its only CR LF, is read in place; anything else goes through the same steps on a copy.
bool readPowerFields(QString reply, const char *keyword, double &frw, double &rfl)
{
    const int crlf = indexOfAscii(reply, QLatin1String("\r\n"));
    const bool oneLine = crlf >= 0 && crlf == reply.size() - 2 && reply.indexOf(QLatin1Char('\r')) == crlf &&
                         reply.indexOf(QLatin1Char('\n')) == crlf + 1;
    if (!oneLine) {
        reply.remove(QLatin1Char('\r'));
        reply.remove(QLatin1Char('\n'));
    }
    const int size = oneLine ? reply.size() - 2 : reply.size();
    const QLatin1String name(keyword);
    int tag = -1;
    for (int at = reply.indexOf(QLatin1Char('$')); at >= 0 && at < size && tag < 0;
         at = reply.indexOf(QLatin1Char('$'), at + 1)) {
        const int end = at + 1 + name.size();
        if (end < size && reply.at(end) == QLatin1Char(',') && indexOfAscii(reply, name, at + 1) == at + 1)
            tag = at;
    }
    const int err = indexOfAscii(reply, QLatin1String(",ERR"));
    if (tag < 0 || (err >= 0 && err + 4 <= size))
        return false;
    // Starts of the fields 0 to 4 (field 4 only to end field 3).
    int starts[5] = {0, -1, -1, -1, -1};
    for (int field = 1, at = 0; field < 5; ++field) {
        at = reply.indexOf(QLatin1Char(','), at);
        if (at < 0 || at >= size)
            break;
        starts[field] = ++at;
    }
    if (starts[3] < 0)
        return false;
    const int fourthEnd = starts[4] < 0 ? size : starts[4] - 1;
    frw = reply.midRef(starts[2], starts[3] - 1 - starts[2]).toDouble();
    rfl = reply.midRef(starts[3], fourthEnd - starts[3]).toDouble();
    return true;
}

// Reads forward and reflected power from a "$PPDG"/"$PPG" reply; leaves both untouched otherwise.
void readPower(QSerialPort &serial, const QString &channel, const char *keyword, const char *consoleText,
               double &frw, double &rfl, bool console_output_enabled)
{
    QString reply = send(serial, keyword, channel, {}, console_output_enabled);
    if (!readPowerFields(reply, keyword, frw, rfl))
        return;
    if (console_output_enabled)
        qDebug().noquote() << QLatin1String(consoleText) << frw << "\t" << rfl;
}

} // namespace

QString notSentRefusal(const char *keyword, const QString &channel, const char *reason)
{
    const QString refusal = request(keyword, channel) + QLatin1String(reason);
    qDebug().noquote() << refusal;
    return refusal;
}

QString requestBool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString requestInt(int value)
{
    return QString::number(value);
}

QString requestTrunc(double value)
{
    if (!std::isfinite(value))
        return QString();
    const double truncated = std::trunc(value);
    // Only values a 64-bit integer holds convert; anything else keeps Qt's own text instead of
    // an undefined conversion.
    if (!(std::fabs(truncated) < 9.2e18))
        return QString::number(truncated, 'f', 0);
    return QString::number(static_cast<qint64>(truncated));
}

QString requestG6(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', 6) : QString();
}

QString requestF1(double value)
{
    return std::isfinite(value) ? QString::number(value, 'f', 1) : QString();
}

// Set commands and actions.

QString serial_setChannel(QSerialPort &serial, QString channel)
{
    return send(serial, "CHANS", channel, {}, true);
}

QString serial_setRF_enable(QSerialPort &serial, QString channel, bool input)
{
    qDebug().noquote() << "setRF enable:" << boolText(input);
    // Every request of the program's own to switch RF on comes through here (the start-up's
    // auto-enable, the RF button, the restore after a reset or after remote mode), so this is where a
    // program on its way out refuses it, with a console line: nothing may switch RF on between a stop
    // request and the end of the teardown that switches it off (a window's close included). The reply
    // checker reads the RF state back.
    if (input && programEnding())
        return notSentRefusal("ECS", channel, STOPPING_TEXT);
    return send(serial, "ECS", channel, {requestBool(input)}, true);
}

namespace {
QString rfOffRequest(const QString &channel)
{
    return request("ECS", channel, {requestBool(false)});
}

// A line end first: the program may end in the middle of a line (its own, or one a remote client
// had on the wire), whose rest the board would otherwise read as the front of this one. The board
// takes the empty line it may make as a bad request and the RF-off as it stands.
QByteArray rfOffBehindLineEnd(const QString &channel)
{
    return '\n' + rfOffRequest(channel).toUtf8() + '\n';
}

// Writes the RF-off behind a line end with its console line, and waits up to wait_ms until the port
// has handed every byte it holds to the system (what was queued in front of it included). True when
// it did: a later close of the port no longer takes the request with it.
bool writeRfOffBehindLineEnd(QSerialPort &serial, const QString &channel, int wait_ms)
{
    const QByteArray bytes = rfOffBehindLineEnd(channel);
    if (!writeToBoardPort(serial, bytes))
        return false;
    qDebug().noquote() << QStringLiteral("TX:\t") + rfOffRequest(channel) + QLatin1Char('\n');
    const QDeadlineTimer deadline(wait_ms);
    while (serial.bytesToWrite() > 0 && !deadline.hasExpired())
        if (!waitForPortOutput(serial, int(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
    noteStopRfOffLeftPort(serial, bytes);
    return serial.bytesToWrite() == 0 && !portReportsFault(serial);
}

// Opens the port under this name, writes the RF-off and closes the port again; logs what came of it.
bool rfOffThroughPort(QSerialPort &serial, const QString &channel, const QString &name)
{
    serial.setPortName(name);
    if (!serial.open(QIODevice::ReadWrite)) {
        qDebug().noquote() << QStringLiteral("RF off at exit: board port %1 does not open: %2")
                                  .arg(name, serial.errorString());
        return false;
    }
    const bool written = writeRfOffBehindLineEnd(serial, channel, SG_WRITE_WAIT_MS);
    serial.close();
    qDebug().noquote() << (written ? QStringLiteral("RF off at exit: written to board port %1, closed again")
                                   : QStringLiteral("RF off at exit: board port %1 did not take it, closed "
                                                    "again"))
                              .arg(name);
    return written;
}
} // namespace

void serial_setRF_off_unanswered(QSerialPort &serial, QString channel)
{
    qDebug().noquote() << "setRF enable:" << boolText(false) << "(before exit, no reply awaited)";
    // No drain and no read: only the write and its bounded wait, so nothing here can fail into the
    // lost-reply path.
    serialWrite(serial, rfOffRequest(channel), true);
}

bool serial_setRF_off_behind_line_end(QSerialPort &serial, QString channel, int wait_ms)
{
    qDebug().noquote() << "setRF enable:" << boolText(false)
                       << "(before exit, behind a line end, no reply awaited)";
    return writeRfOffBehindLineEnd(serial, channel, wait_ms);
}

bool serial_setRF_off_through_closed_port(QSerialPort &serial, QString channel)
{
    // One try at the last known port, then one at the first port the search finds (a board that came
    // back under another name); no box, no retry. Opening a port either works or fails at once, so
    // this costs at most two write waits.
    const QString last_known = serial.portName();
    qDebug().noquote() << QStringLiteral(
        "RF off at exit: the board port is closed, opening it once for RF off");
    if (!last_known.isEmpty() && rfOffThroughPort(serial, channel, last_known))
        return true;
    const QList<SerialPortRecord> found = serial_get_HALQ_port_quiet();
    if (!found.isEmpty() && found.first().portName != last_known &&
        rfOffThroughPort(serial, channel, found.first().portName))
        return true;
    qDebug().noquote() << QStringLiteral(
        "RF off at exit: no board port could be opened, RF off was not written");
    return false;
}

void armLastGaspRfOff(const QString &channel)
{
    setLastGaspRequest(rfOffBehindLineEnd(channel));
}

QString serial_setIdle_enable(QSerialPort &serial, QString channel, bool input)
{
    qDebug().noquote() << "Idle mode is" << boolText(input);
    return send(serial, "IDLES", channel, {requestBool(input)}, true);
}

QString serial_set_PA_type(QSerialPort &serial, QString channel, int PA_type)
{
    qDebug().noquote() << QStringLiteral("PATS = ") + channel + QLatin1Char(',') + requestInt(PA_type);
    return send(serial, "PATS", channel, {requestInt(PA_type)}, true);
}

QString serial_set_clock_source(QSerialPort &serial, QString channel, int clock_source)
{
    qDebug().noquote() << QStringLiteral("CSS = ") + channel + QLatin1Char(',') + requestInt(clock_source);
    return send(serial, "CSS", channel, {requestInt(clock_source)}, true);
}

QString serial_clearError(QSerialPort &serial, QString channel, bool console_output_enabled)
{
    return send(serial, "ERRC", channel, {}, console_output_enabled);
}

QString serial_setAutoGain_enable(QSerialPort &serial, QString channel, bool input)
{
    qDebug().noquote() << "Autogain enable = " << boolText(input);
    return send(serial, "AGES", channel, {requestBool(input)}, true);
}

QString serial_setAnalogInput(QSerialPort &serial, QString channel, bool enable, int modulator_select,
                              double power_min, int ADC_min, double power_max, double ADC_max)
{
    qDebug().noquote() << "$AIS," << channel << "," << boolText(enable) << "," << modulator_select << ","
                       << power_min << "," << ADC_min << "," << power_max << ADC_max;
    return send(serial, "AIS", channel,
                {requestBool(enable), requestInt(modulator_select), requestG6(power_min), requestInt(ADC_min),
                 requestG6(power_max), requestG6(ADC_max)},
                true);
}

QString serial_setFrequency(QSerialPort &serial, QString channel, double input_freq_MHz)
{
    const QString value = requestG6(input_freq_MHz);
    qDebug().noquote() << QStringLiteral("serial_setFrequency -> input value as string: ") + value;
    return send(serial, "FCS", channel, {value}, true);
}

QString serial_setPower_dbm(QSerialPort &serial, QString channel, double input_power_dbm)
{
    const QString value = requestG6(input_power_dbm);
    qDebug().noquote() << QStringLiteral("serial_setPower_dbm -> input value as string: ") + value;
    return send(serial, "PWRDS", channel, {value}, true);
}

QString serial_setPower_watt(QSerialPort &serial, QString channel, double input_power_watt)
{
    const QString value = requestG6(input_power_watt);
    qDebug().noquote() << QStringLiteral("serial_setPower_watt -> input value as string: ") + value;
    return send(serial, "PWRS", channel, {value}, true);
}

QString serial_setPhase(QSerialPort &serial, QString channel, double input_phase)
{
    const QString value = requestTrunc(input_phase);
    qDebug().noquote() << QStringLiteral("serial_setPhase -> input value as string: ") + value;
    return send(serial, "PCS", channel, {value}, true);
}

QString serial_setHalqPower_dbm(QSerialPort &serial, QString channel, double halq_power_dbm)
{
    const QString value = requestG6(halq_power_dbm);
    qDebug().noquote() << QStringLiteral("serial_setHalqPower_dbm -> input value as string: ") + value;
    return send(serial, "PWRSGDS", channel, {value}, true);
}

QString serial_setMagnitude(QSerialPort &serial, QString channel, double magnitude)
{
    const QString value = requestTrunc(magnitude);
    qDebug().noquote() << QStringLiteral("serial_setMagnitude -> input value as string: ") + value;
    return send(serial, "MCS", channel, {value}, true);
}

QString serial_setVGA_attenuation(QSerialPort &serial, QString channel, double attenuation_value)
{
    qDebug().noquote() << "GCS Attenuation: " << attenuation_value;
    return send(serial, "GCS", channel, {requestF1(attenuation_value)}, true);
}

QString serial_setPWM_enable(QSerialPort &serial, QString channel, bool input, double input_percentage)
{
    qDebug().noquote() << "setPWM enable:" << boolText(input);
    // Switching PWM off is a duty cycle of 100 %.
    const QString dutyCycle = input ? requestTrunc(input_percentage) : QStringLiteral("100");
    return send(serial, "DCS", channel, {dutyCycle}, true);
}

QString serial_setPWM_DC(QSerialPort &serial, QString channel, double input_percentage)
{
    const QString value = requestTrunc(input_percentage);
    qDebug().noquote() << QStringLiteral("serial_setPWM_DC -> input value as string: ") + value;
    return send(serial, "DCS", channel, {value}, true);
}

QString serial_setPWM_freq(QSerialPort &serial, QString channel, double input_freq_Hz,
                           double correction_factor, double delay)
{
    const QStringList values = {requestTrunc(input_freq_Hz), requestG6(correction_factor), requestG6(delay)};
    qDebug().noquote() << QStringLiteral("serial_setPWM_freq -> input value as string: ") +
                              values.join(QLatin1Char(','));
    return send(serial, "DCFS", channel, values, true);
}

QString serial_setPWM_triggering(QSerialPort &serial, QString channel, int PWM_trigger_mode, int slave_port,
                                 int slave_pin, int master_port, int master_pin, int trigger_pulse,
                                 int refresh_rate)
{
    // The board takes only the mode; the port, pin, pulse and rate arguments are not sent.
    Q_UNUSED(slave_port)
    Q_UNUSED(slave_pin)
    Q_UNUSED(master_port)
    Q_UNUSED(master_pin)
    Q_UNUSED(trigger_pulse)
    Q_UNUSED(refresh_rate)
    qDebug().noquote() << "trigger mode = " << PWM_trigger_mode;
    if (PWM_trigger_mode == 2 || PWM_trigger_mode == 3) {
        qDebug().noquote() << "this functionality is not yet supported";
        return QStringLiteral("$DCTS,Function not supported yet.");
    }
    return send(serial, "DCTS", channel, {requestInt(PWM_trigger_mode)}, true);
}

QString serial_setDLL_enable(QSerialPort &serial, QString channel, bool input)
{
    qDebug().noquote() << "setDLL enable:" << boolText(input);
    return send(serial, "DLES", channel, {requestBool(input)}, true);
}

QString serial_setDLL_settings(QSerialPort &serial, QString channel, double DLL_freq_low,
                               double DLL_freq_high, double DLL_start_freq, double DLL_step_freq,
                               double DLL_threshold, int DLL_main_delay)
{
    qDebug().noquote() << "$DLCS," << channel << "," << DLL_freq_low << "," << DLL_freq_high << ","
                       << DLL_start_freq << "," << DLL_step_freq << "," << DLL_threshold << ","
                       << DLL_main_delay;
    return send(serial, "DLCS", channel,
                {requestG6(DLL_freq_low), requestG6(DLL_freq_high), requestG6(DLL_start_freq),
                 requestG6(DLL_step_freq), requestG6(DLL_threshold), requestInt(DLL_main_delay)},
                true);
}

QString serial_setALL_enable(QSerialPort &serial, QString channel, bool input)
{
    qDebug().noquote() << "ALL Enabled = " << boolText(input);
    return send(serial, "ALES", channel, {requestBool(input)}, true);
}

QString serial_setALL_settings(QSerialPort &serial, QString channel, double lowerFreq, double upperFreq,
                               double threshold)
{
    qDebug().noquote() << "ALL ALCS -> " << lowerFreq << "," << upperFreq << "," << threshold;
    return send(serial, "ALCS", channel, {requestG6(lowerFreq), requestG6(upperFreq), requestG6(threshold)},
                true);
}

QString serial_set_DVGA_forward(QSerialPort &serial, QString channel, bool input, double attenuation)
{
    qDebug().noquote() << "DVGA FWDS -> " << boolText(input) << attenuation;
    return send(serial, "FWDS", channel, {requestBool(input), requestG6(attenuation)}, true);
}

QString serial_set_DVGA_reflected(QSerialPort &serial, QString channel, bool input, double attenuation)
{
    qDebug().noquote() << "DVGA RFLS -> " << boolText(input) << attenuation;
    return send(serial, "RFLS", channel, {requestBool(input), requestG6(attenuation)}, true);
}

// Queries.

QString serial_getRF_status(QSerialPort &serial, QString channel, bool console_output_enabled)
{
    return send(serial, "ECG", channel, {}, console_output_enabled);
}

QString serial_get_PA_type(QSerialPort &serial, QString channel)
{
    return send(serial, "PATG", channel, {}, true);
}

QString serial_get_clock_source(QSerialPort &serial, QString channel)
{
    return send(serial, "CSG", channel, {}, true);
}

QString serial_getIdentity(QSerialPort &serial, QString channel)
{
    qDebug().noquote() << "Requesting SG Board identity";
    return send(serial, "IDN", channel, {}, true);
}

QString serial_getStatus(QSerialPort &serial, QString channel, bool console_output_enabled)
{
    if (console_output_enabled)
        qDebug().noquote() << "Requesting SG Board status";
    return send(serial, "ST", channel, {}, console_output_enabled);
}

QString serial_getVersion(QSerialPort &serial, QString channel)
{
    qDebug().noquote() << "Requesting firmware version";
    return send(serial, "VER", channel, {}, true);
}

void serial_readPower_dbm(QSerialPort &serial, QString channel, double &frw, double &rfl,
                          bool console_output_enabled)
{
    readPower(serial, channel, "PPDG", "serial_readPower_dbm: ", frw, rfl, console_output_enabled);
}

void serial_readPower_watt(QSerialPort &serial, QString channel, double &frw, double &rfl,
                           bool console_output_enabled)
{
    readPower(serial, channel, "PPG", "serial_readPower_watt: ", frw, rfl, console_output_enabled);
}

QString serial_getTemperature(QSerialPort &serial, QString channel, bool console_output_enabled)
{
    return send(serial, "PTG", channel, {}, console_output_enabled);
}

QString serial_getFrequency(QSerialPort &serial, QString channel, bool console_output_enabled)
{
    return send(serial, "FCG", channel, {}, console_output_enabled);
}

QString serial_getPower_dbm(QSerialPort &serial, QString channel)
{
    return send(serial, "PWRDG", channel, {}, true);
}

QString serial_getPower_watt(QSerialPort &serial, QString channel)
{
    return send(serial, "PWRG", channel, {}, true);
}

QString serial_getPhase(QSerialPort &serial, QString channel)
{
    return send(serial, "PCG", channel, {}, true);
}

QString serial_getHalqPower_dbm(QSerialPort &serial, QString channel)
{
    return send(serial, "PWRSGDG", channel, {}, true);
}

QString serial_getMagnitude(QSerialPort &serial, QString channel, bool console_output_enabled)
{
    return send(serial, "MCG", channel, {}, console_output_enabled);
}

QString serial_getVGA_attenuation(QSerialPort &serial, QString channel, bool console_output_enabled)
{
    return send(serial, "GCG", channel, {}, console_output_enabled);
}

QString serial_getPWM_settings(QSerialPort &serial, QString channel)
{
    return send(serial, "DCG", channel, {}, true);
}

QString serial_getDLL_status(QSerialPort &serial, QString channel)
{
    qDebug().noquote() << "get DLL enable status";
    return send(serial, "DLEG", channel, {}, true);
}

QString serial_getDLL_settings(QSerialPort &serial, QString channel)
{
    qDebug().noquote() << "get DLL settings";
    return send(serial, "DLCG", channel, {}, true);
}

QString serial_getALL_status(QSerialPort &serial, QString channel)
{
    return send(serial, "ALEG", channel, {}, true);
}

QString serial_getALL_settings(QSerialPort &serial, QString channel)
{
    return send(serial, "ALCG", channel, {}, true);
}

QString serial_get_DVGA_forward(QSerialPort &serial, QString channel)
{
    return send(serial, "FWDG", channel, {}, true);
}

QString serial_get_DVGA_reflected(QSerialPort &serial, QString channel)
{
    return send(serial, "RFLG", channel, {}, true);
}

QString serial_Test(QSerialPort &serial, QString channel, int count)
{
    return serialWriteRead(serial, QStringLiteral("$TST,") + channel + QLatin1Char(',') + requestInt(count),
                           true);
}
