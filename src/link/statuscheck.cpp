// StatusCheck: the message table (from its file, else built in), the status and RF-state replies matched by
// hand, the poll that signals an error change, a board reset and RF off, and error words as texts.

#include "statuscheck.h"

#include "commands.h"

#include <QDebug>
#include <QFile>
#include <QRegExp>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr uint32_t RESET_DETECTED_BIT = 1u << 5;
constexpr int ERROR_WORD_BITS = 32;
// Bits 0 to 27 have texts of their own in the built-in table.
constexpr int KNOWN_ERROR_BITS = 28;

constexpr const char *NONE_KEY = "none";
constexpr const char *ELSE_KEY = "else";
constexpr const char *UNKNOWN_ERROR_TEXT = "Unknown Error";

struct MessageEntry
{
    const char *key;
    const char *text;
};

// The built-in message table in insertion order: "none", the texts of bits 0 to 27, "else".
const MessageEntry BUILT_IN_MESSAGES[] = {
    {NONE_KEY, "OK"},
    {"0", "Unspecified error."},
    {"1", "High temperature."},
    {"2", "Shutdown temperature."},
    {"3", "High reflection."},
    {"4", "Shutdown reflection."},
    {"5", "Reset detected."},
    {"6", "Temperature measurement failure."},
    {"7", "Power measurement failure."},
    {"8", "RF enable failure."},
    {"9", "Multiplexer failure."},
    {"10", "External shutdown detected."},
    {"11", "Out of memory."},
    {"12", "I2C error."},
    {"13", "SPI error."},
    {"14", "IQ conversion error."},
    {"15", "SOA measurement error."},
    {"16", "External watchdog timeout."},
    {"17", "Calibration missing."},
    {"18", "External protection triggered."},
    {"19", "SOA high dissipation."},
    {"20", "SOA shutdown dissipation."},
    {"21", "Calibration EEPROM outdated."},
    {"22", "PA error."},
    {"23", "PA reset failure."},
    {"24", "High current."},
    {"25", "IQ demodulator lock lost."},
    {"26", "Alarm IN signaled."},
    {"27", "IQ modulator lock lost."},
    {ELSE_KEY, "Unknown error."},
};

// Built-in text of a bit from 0 to 27 (entry 0 of the table is "none").
QString builtInBitText(int bit)
{
    return QString::fromUtf8(BUILT_IN_MESSAGES[bit + 1].text);
}

// A hexadecimal word of at most 32 bits, optionally with 0x; anything else reads as 0.
uint32_t hexWord(const QStringRef &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    return ok ? value : 0;
}

// The status and RF-state replies are matched by hand on every readings tick instead of through a
// regular expression: the same leftmost match as "\$ST,\d+,(\S+),(\S+)\r\n" (keyword without regard to
// case) and "\$ECG,\d+,(\d+)\r\n" (case-sensitive), with digits and white space as QChar reads them.

// Whether `text` holds `keyword` at `at`, characters compared in lower case as the regular expression
// did (so U+017F, which only folds to "s", is not taken for one).
bool keywordAtIgnoringCase(const QString &text, int at, QLatin1String keyword)
{
    if (at + keyword.size() > text.size())
        return false;
    for (int i = 0; i < keyword.size(); ++i)
        if (text.at(at + i).toLower() != QChar(keyword.at(i)).toLower())
            return false;
    return true;
}

// End of the run of digits from `at` (`at` itself when there is none).
int digitsEnd(const QString &text, int at)
{
    while (at < text.size() && text.at(at).isDigit())
        ++at;
    return at;
}

// The channel field, its digits and their comma, from `at`; the position after the comma, or -1.
int afterChannel(const QString &text, int at)
{
    const int end = digitsEnd(text, at);
    return end > at && end < text.size() && text.at(end) == QLatin1Char(',') ? end + 1 : -1;
}

bool crlfAt(const QString &text, int at)
{
    return at + 1 < text.size() && text.at(at) == QLatin1Char('\r') && text.at(at + 1) == QLatin1Char('\n');
}

// The status and error fields of the first status line in `reply`: everything up to the last comma
// of the run of non-space characters after the channel, and the rest of that run, which must end
// in CR LF.
bool matchStatusReply(const QString &reply, QStringRef &statusField, QStringRef &errorField)
{
    const QLatin1String keyword("$ST,");
    for (int at = reply.indexOf(QLatin1Char('$')); at >= 0; at = reply.indexOf(QLatin1Char('$'), at + 1)) {
        if (!keywordAtIgnoringCase(reply, at, keyword))
            continue;
        const int fields = afterChannel(reply, at + keyword.size());
        if (fields < 0)
            continue;
        int end = fields;
        while (end < reply.size() && !reply.at(end).isSpace())
            ++end;
        if (!crlfAt(reply, end))
            continue;
        const int comma = reply.lastIndexOf(QLatin1Char(','), end - 2);
        if (comma <= fields)
            continue;
        statusField = reply.midRef(fields, comma - fields);
        errorField = reply.midRef(comma + 1, end - comma - 1);
        return true;
    }
    return false;
}

// The state field of the first RF-state line in `reply`.
bool matchRfStateReply(const QString &reply, QStringRef &stateField)
{
    const QLatin1String keyword("$ECG,");
    for (int at = reply.indexOf(keyword); at >= 0; at = reply.indexOf(keyword, at + 1)) {
        const int field = afterChannel(reply, at + keyword.size());
        if (field < 0)
            continue;
        const int end = digitsEnd(reply, field);
        if (end > field && crlfAt(reply, end)) {
            stateField = reply.midRef(field, end - field);
            return true;
        }
    }
    return false;
}

} // namespace

StatusCheck::StatusCheck(QSerialPort *SG_port, QString channel_select, QString messages_file,
                         bool console_output_enabled)
    : console_output_enabled(console_output_enabled), channel_select(channel_select), SG_port(SG_port)
{
    load_error_map(messages_file);
}

StatusCheck::StatusCheck(Serial *port, QString messages_file) : HALQ_port(port)
{
    load_error_map(messages_file);
}

void StatusCheck::load_error_map(const QString &messages_file)
{
    QFile file(messages_file);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Messages File unavailable!" << file.errorString() << "\n" << messages_file;
        for (const MessageEntry &entry : BUILT_IN_MESSAGES)
            error_map.insert(QString::fromUtf8(entry.key), QString::fromUtf8(entry.text));
        return;
    }

    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    const QRegExp separator(QStringLiteral("\\s*=\\s*"));
    while (!stream.atEnd()) {
        QString line = stream.readLine();
        line.remove(QLatin1Char('\t'));
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(separator, Qt::KeepEmptyParts);
        if (parts.size() != 2) {
            qDebug().noquote() << "line syntax incorrect: " << parts << "ignored line";
            continue;
        }
        error_map.insert(parts.at(0), parts.at(1));
    }
}

bool StatusCheck::board_port_available() const
{
    if (SG_port)
        return true;
    qDebug().noquote() << "StatusCheck: no board port, request not sent";
    return false;
}

void StatusCheck::ST_parser()
{
    if (!board_port_available())
        return;
    const QString reply = serial_getStatus(*SG_port, channel_select, console_output_enabled);
    QStringRef statusField, errorField;
    if (!matchStatusReply(reply, statusField, errorField))
        return;
    last_error = error;
    status = hexWord(statusField);
    error = hexWord(errorField);
    if (console_output_enabled) {
        qDebug().noquote() << QStringLiteral("SG Status: ") + QStringLiteral("0x%1").arg(status, 0, 16);
        qDebug().noquote() << QStringLiteral("SG Error: ") + QStringLiteral("0x%1").arg(error, 0, 16) + "\n";
    }
}

bool StatusCheck::ECG_parser()
{
    if (!board_port_available())
        return RF_status;
    const QString reply = serial_getRF_status(*SG_port, channel_select, console_output_enabled);
    QStringRef stateField;
    if (matchRfStateReply(reply, stateField)) {
        // Any digit from 1 to 9 makes the number non-zero, however many digits it has.
        RF_status = std::any_of(stateField.begin(), stateField.end(),
                                [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
        if (console_output_enabled)
            qDebug().noquote() << QStringLiteral("RF_enabled %1\n").arg(RF_status ? "true" : "false");
    }
    return RF_status;
}

void StatusCheck::clear_error()
{
    if (!board_port_available())
        return;
    serial_clearError(*SG_port, channel_select, console_output_enabled);
}

void StatusCheck::poll_SG_error()
{
    ST_parser();
    if (last_error != error)
        emit SG_error_signal(&error);
    if (error == 0)
        return;
    if (error & RESET_DETECTED_BIT)
        emit reset_detected_signal();
    if (!ECG_parser())
        emit RF_disabled_signal();
    clear_error();
}

void StatusCheck::get_error()
{
    ST_parser();
    emit SG_error_signal(&error);
    if (error & RESET_DETECTED_BIT)
        emit reset_detected_signal();
    if (!ECG_parser())
        emit RF_disabled_signal();
}

QStringList StatusCheck::translate_SG_error(int error)
{
    QStringList messages;
    const uint32_t word = static_cast<uint32_t>(error);
    if (word == 0) {
        messages.append(error_map.value(QLatin1String(NONE_KEY)));
        return messages;
    }
    for (int bit = 0; bit < ERROR_WORD_BITS; ++bit) {
        if (!(word & (1u << bit)))
            continue;
        const QString key = QString::number(bit);
        if (error_map.contains(key))
            messages.append(error_map.value(key));
        else if (error_map.contains(QLatin1String(ELSE_KEY)))
            messages.append(error_map.value(QLatin1String(ELSE_KEY)));
        else
            messages.append(QLatin1String(UNKNOWN_ERROR_TEXT));
    }
    return messages;
}

QStringList StatusCheck::translate_SG_error()
{
    error_message.clear();
    for (int bit = 0; bit < KNOWN_ERROR_BITS; ++bit)
        if (error & (1u << bit))
            error_message.append(builtInBitText(bit));
    return error_message;
}
