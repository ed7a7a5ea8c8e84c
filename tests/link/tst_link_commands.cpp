// Board command functions against sgsim over a pseudo-terminal: the exact request line of every
// command, the console switch of each, and the power reading's own reply parsing.

#include "commands.h"
#include "consolecapture.h"
#include "simulator.h"
#include "transport.h"

#include <QSerialPort>
#include <QtTest>

#include <functional>
#include <limits>

using Call = std::function<QString(QSerialPort &)>;
// Registers the std::function type with Qt's meta-type system so a command invocation can be
// stored as a data-row value through addColumn<Call> and read back with QFETCH.
Q_DECLARE_METATYPE(Call)

namespace {
// Channel used by nearly every row, so the expected request lines carry ",1" right after the
// keyword; only one row passes "12" to check that the channel text is copied unchanged.
const QString CH = QStringLiteral("1");
} // namespace

// Every slot talks to one simulator through one port opened in initTestCase, so the board's
// request list keeps growing across rows and tests. Checks therefore count from a `before`
// snapshot instead of from zero.
class LinkCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Each *_data slot fills the rows that QtTest then feeds, one at a time, to the test slot of
    // the same name without the suffix.
    void argumentFormats_data();
    void argumentFormats();
    void requestLine_data();
    void requestLine();
    void nonFiniteValue_isRefusedUnsent_data();
    void nonFiniteValue_isRefusedUnsent();
    void triggeringModesTwoAndThreeAnswerLocally_data();
    void triggeringModesTwoAndThreeAnswerLocally();
    void powerReading_data();
    void powerReading();

private:
    // Runs for the whole test case; its requests() and requestLines() hold every line received
    // since start, in arrival order.
    SimulatorProcess board;
    QSerialPort port;
    // Created only after the port is open and freed in cleanupTestCase; tests that inspect console
    // lines clear it first so earlier rows' output cannot match.
    ConsoleCapture *capture = nullptr;
};

void LinkCommandsTest::initTestCase()
{
    // The board has to be running before serial_Setup, because the port path comes from
    // board.linkPath(); a failed start stops the whole case here.
    QVERIFY(board.start());
    serial_Setup(port, board.linkPath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    // Console capture starts only now, so the set-up above leaves nothing in it.
    capture = new ConsoleCapture;
}

void LinkCommandsTest::cleanupTestCase()
{
    // Teardown runs in the reverse order of initTestCase: capture first, then the port, then the
    // board process.
    delete capture;
    port.close();
    board.stop();
}

void LinkCommandsTest::argumentFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Bool rows pass a double; the test turns any nonzero value into true before calling
    // requestBool.
    QTest::newRow("bool true") << "bool" << 1.0 << "1";
    QTest::newRow("bool false") << "bool" << 0.0 << "0";
    QTest::newRow("int") << "int" << 3.0 << "3";
    QTest::newRow("int negative") << "int" << -7.0 << "-7";
    // Truncation drops the fraction instead of rounding: 359.9 gives 359, not 360.
    QTest::newRow("trunc 359.9") << "trunc" << 359.9 << "359";
    QTest::newRow("trunc 99.99") << "trunc" << 99.99 << "99";
    // -0.5 truncates to zero, and the expected text is "0", so no "-0" may appear.
    QTest::newRow("trunc -0.5 has no minus") << "trunc" << -0.5 << "0";
    QTest::newRow("trunc -2.7 toward zero") << "trunc" << -2.7 << "-2";
    QTest::newRow("g6 2450") << "g6" << 2450.0 << "2450";
    // Six significant digits: 2450.1234 has four integer digits, which leaves two decimals, giving
    // 2450.12.
    QTest::newRow("g6 2450.1234") << "g6" << 2450.1234 << "2450.12";
    QTest::newRow("g6 0.1") << "g6" << 0.1 << "0.1";
    QTest::newRow("g6 -30") << "g6" << -30.0 << "-30";
    // 123456.7 needs seven significant digits, so the last one is rounded away: 123457.
    QTest::newRow("g6 123456.7") << "g6" << 123456.7 << "123457";
    // A whole number needing seven digits switches to exponent form, as printf's %g does: 1000000
    // gives "1e+06".
    QTest::newRow("g6 1000000") << "g6" << 1000000.0 << "1e+06";
    // Below 1e-4 the %g-style format also switches to exponent form: 0.00001 gives "1e-05", while
    // 0.0001 on the next row stays plain.
    QTest::newRow("g6 0.00001") << "g6" << 0.00001 << "1e-05";
    QTest::newRow("g6 0.0001 stays plain") << "g6" << 0.0001 << "0.0001";
    // Exactly one decimal is always written, so a whole value still gains ".0".
    QTest::newRow("f1 9") << "f1" << 9.0 << "9.0";
    QTest::newRow("f1 31.5") << "f1" << 31.5 << "31.5";
}

void LinkCommandsTest::argumentFormats()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QString text;
    // The format name picks the helper; any name not matched here goes to requestF1, which is how
    // the "f1" rows reach it.
    if (format == "bool")
        text = requestBool(value != 0);
    else if (format == "int")
        text = requestInt(static_cast<int>(value));
    else if (format == "trunc")
        text = requestTrunc(value);
    else if (format == "g6")
        text = requestG6(value);
    else
        text = requestF1(value);
    QCOMPARE(text, expected);
    // A null QString compares equal to an empty one, so this separately confirms that the helper
    // returned real text.
    QVERIFY(!text.isNull());
}

void LinkCommandsTest::requestLine_data()
{
    // Columns: the invocation, the exact bytes the board must receive, whether TX/RX console lines
    // are expected, one console line that must appear, and one that must not.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("logged"); // "TX:\t" line expected
    QTest::addColumn<QString>("ownLine");
    QTest::addColumn<QString>("forbiddenLine");

    // own and forbidden default to empty strings, which requestLine reads as "no check".
    auto row = [](const char *name, Call call, const char *request, bool logged, const QString &own = {},
                  const QString &forbidden = {}) {
        QTest::newRow(name) << call << QByteArray(request) << logged << own << forbidden;
    };
    using P = QSerialPort &;

    // Set commands and actions.
    row(
        "setChannel", [](P p) { return serial_setChannel(p, CH); }, "$CHANS,1\n", true);
    // The flag is sent as 1 or 0 in the last field, the bool format checked above.
    row(
        "setRF_enable on", [](P p) { return serial_setRF_enable(p, CH, true); }, "$ECS,1,1\n", true,
        "setRF enable: true");
    row(
        "setRF_enable off", [](P p) { return serial_setRF_enable(p, CH, false); }, "$ECS,1,0\n", true,
        "setRF enable: false");
    row(
        "setIdle_enable", [](P p) { return serial_setIdle_enable(p, CH, true); }, "$IDLES,1,1\n", true,
        "Idle mode is true");
    row(
        "set_PA_type", [](P p) { return serial_set_PA_type(p, CH, 3); }, "$PATS,1,3\n", true, "PATS = 1,3");
    row(
        "set_clock_source", [](P p) { return serial_set_clock_source(p, CH, 2); }, "$CSS,1,2\n", true,
        "CSS = 1,2");
    // clearError sends the same request whatever the console flag is; the next row differs only in
    // having no TX/RX logging.
    row(
        "clearError console on", [](P p) { return serial_clearError(p, CH, true); }, "$ERRC,1\n", true);
    row(
        "clearError console off", [](P p) { return serial_clearError(p, CH, false); }, "$ERRC,1\n", false);
    row(
        "setAutoGain_enable", [](P p) { return serial_setAutoGain_enable(p, CH, true); }, "$AGES,1,1\n", true,
        "Autogain enable = true");
    // The final argument is formatted with six significant digits, so 1000000 leaves as "1e+06" in
    // the request line.
    row(
        "setAnalogInput ADC max in exponent form",
        [](P p) { return serial_setAnalogInput(p, CH, true, 1, 31.5, 100, 0, 1000000); },
        "$AIS,1,1,1,31.5,100,0,1e+06\n", true);
    row(
        "setFrequency six significant digits", [](P p) { return serial_setFrequency(p, CH, 2450.1234); },
        "$FCS,1,2450.12\n", true, "serial_setFrequency -> input value as string: 2450.12");
    row(
        "setFrequency whole MHz", [](P p) { return serial_setFrequency(p, CH, 2450); }, "$FCS,1,2450\n",
        true);
    row(
        "setFrequency other channel", [](P p) { return serial_setFrequency(p, "12", 2450); },
        "$FCS,12,2450\n", true);
    row(
        "setPower_dbm negative", [](P p) { return serial_setPower_dbm(p, CH, -30); }, "$PWRDS,1,-30\n", true,
        "serial_setPower_dbm -> input value as string: -30");
    row(
        "setPower_watt 0.1", [](P p) { return serial_setPower_watt(p, CH, 0.1); }, "$PWRS,1,0.1\n", true,
        "serial_setPower_watt -> input value as string: 0.1");
    row(
        "setPower_watt rounded to six digits", [](P p) { return serial_setPower_watt(p, CH, 123456.7); },
        "$PWRS,1,123457\n", true);
    row(
        "setPhase truncates", [](P p) { return serial_setPhase(p, CH, 359.9); }, "$PCS,1,359\n", true,
        "serial_setPhase -> input value as string: 359");
    row(
        "setPhase small negative is 0", [](P p) { return serial_setPhase(p, CH, -0.5); }, "$PCS,1,0\n", true);
    row(
        "setHalqPower_dbm exponent form", [](P p) { return serial_setHalqPower_dbm(p, CH, 0.00001); },
        "$PWRSGDS,1,1e-05\n", true, "serial_setHalqPower_dbm -> input value as string: 1e-05");
    row(
        "setMagnitude truncates", [](P p) { return serial_setMagnitude(p, CH, 99.99); }, "$MCS,1,99\n", true,
        "serial_setMagnitude -> input value as string: 99");
    // The request carries one decimal ("9.0"), while the command's own console line shows the
    // plain value "9".
    row(
        "setVGA_attenuation one decimal", [](P p) { return serial_setVGA_attenuation(p, CH, 9); },
        "$GCS,1,9.0\n", true, "GCS Attenuation: 9");
    row(
        "setVGA_attenuation half dB", [](P p) { return serial_setVGA_attenuation(p, CH, 31.5); },
        "$GCS,1,31.5\n", true);
    row(
        "setPWM_enable on truncates duty", [](P p) { return serial_setPWM_enable(p, CH, true, 40.7); },
        "$DCS,1,40\n", true, "setPWM enable: true");
    // With PWM off the duty sent is 100, whatever duty was passed (40 here).
    row(
        "setPWM_enable off sends 100", [](P p) { return serial_setPWM_enable(p, CH, false, 40); },
        "$DCS,1,100\n", true, "setPWM enable: false");
    row(
        "setPWM_DC external triggering", [](P p) { return serial_setPWM_DC(p, CH, 0); }, "$DCS,1,0\n", true,
        "serial_setPWM_DC -> input value as string: 0");
    row(
        "setPWM_DC truncates", [](P p) { return serial_setPWM_DC(p, CH, 35.9); }, "$DCS,1,35\n", true);
    // The first value is truncated (1000.9 to 1000), and the other two use six significant digits.
    row(
        "setPWM_freq trunc g6 g6", [](P p) { return serial_setPWM_freq(p, CH, 1000.9, 1.5, 20); },
        "$DCFS,1,1000,1.5,20\n", true, "serial_setPWM_freq -> input value as string: 1000,1.5,20");
    // In mode 1 only the mode goes out; the six following arguments are left out of the request.
    row(
        "setPWM_triggering free running sends mode only",
        [](P p) { return serial_setPWM_triggering(p, CH, 1, 5, 6, 7, 8, 9, 10); }, "$DCTS,1,1\n", true,
        "trigger mode = 1");
    row(
        "setPWM_triggering other mode is sent",
        [](P p) { return serial_setPWM_triggering(p, CH, 4, 0, 0, 0, 0, 0, 0); }, "$DCTS,1,4\n", true);
    row(
        "setDLL_enable", [](P p) { return serial_setDLL_enable(p, CH, true); }, "$DLES,1,1\n", true,
        "setDLL enable: true");
    // Five values use six significant digits (2450.1234 becomes 2450.12), and the last is written
    // as an integer.
    row(
        "setDLL_settings five g6 and an int",
        [](P p) { return serial_setDLL_settings(p, CH, 2400, 2500, 2450.1234, 0.1, 0.5, 250); },
        "$DLCS,1,2400,2500,2450.12,0.1,0.5,250\n", true);
    row(
        "setALL_enable", [](P p) { return serial_setALL_enable(p, CH, false); }, "$ALES,1,0\n", true,
        "ALL Enabled = false");
    row(
        "setALL_settings", [](P p) { return serial_setALL_settings(p, CH, 0.5, 1.5, 0.75); },
        "$ALCS,1,0.5,1.5,0.75\n", true, "ALL ALCS -> 0.5 , 1.5 , 0.75");
    row(
        "set_DVGA_forward amplifier off", [](P p) { return serial_set_DVGA_forward(p, CH, false, 9); },
        "$FWDS,1,0,9\n", true, "DVGA FWDS -> false 9");
    row(
        "set_DVGA_reflected", [](P p) { return serial_set_DVGA_reflected(p, CH, true, 12.5); },
        "$RFLS,1,1,12.5\n", true, "DVGA RFLS -> true 12.5");

    // Queries.
    row(
        "getRF_status console on", [](P p) { return serial_getRF_status(p, CH, true); }, "$ECG,1\n", true);
    row(
        "getRF_status console off", [](P p) { return serial_getRF_status(p, CH, false); }, "$ECG,1\n", false);
    row(
        "get_PA_type", [](P p) { return serial_get_PA_type(p, CH); }, "$PATG,1\n", true);
    row(
        "get_clock_source", [](P p) { return serial_get_clock_source(p, CH); }, "$CSG,1\n", true);
    row(
        "getIdentity", [](P p) { return serial_getIdentity(p, CH); }, "$IDN,1\n", true,
        "Requesting SG Board identity");
    row(
        "getStatus console on", [](P p) { return serial_getStatus(p, CH, true); }, "$ST,1\n", true,
        "Requesting SG Board status");
    // forbiddenLine makes sure that with console off even the status announcement is not printed,
    // not just the TX/RX lines.
    row(
        "getStatus console off is quiet", [](P p) { return serial_getStatus(p, CH, false); }, "$ST,1\n",
        false, QString(), "Requesting SG Board status");
    row(
        "getVersion", [](P p) { return serial_getVersion(p, CH); }, "$VER,1\n", true,
        "Requesting firmware version");
    // The power readings return their values through reference parameters, so the lambda returns
    // an empty reply, which makes requestLine skip its reply-shape check.
    row(
        "readPower_dbm console off",
        [](P p) {
            double f = 0, r = 0;
            serial_readPower_dbm(p, CH, f, r, false);
            return QString();
        },
        "$PPDG,1\n", false);
    row(
        "readPower_watt console on",
        [](P p) {
            double f = 0, r = 0;
            serial_readPower_watt(p, CH, f, r, true);
            return QString();
        },
        "$PPG,1\n", true);
    row(
        "getTemperature console off", [](P p) { return serial_getTemperature(p, CH, false); }, "$PTG,1\n",
        false);
    row(
        "getFrequency console on", [](P p) { return serial_getFrequency(p, CH, true); }, "$FCG,1\n", true);
    row(
        "getPower_dbm", [](P p) { return serial_getPower_dbm(p, CH); }, "$PWRDG,1\n", true);
    row(
        "getPower_watt", [](P p) { return serial_getPower_watt(p, CH); }, "$PWRG,1\n", true);
    row(
        "getPhase", [](P p) { return serial_getPhase(p, CH); }, "$PCG,1\n", true);
    row(
        "getHalqPower_dbm", [](P p) { return serial_getHalqPower_dbm(p, CH); }, "$PWRSGDG,1\n", true);
    row(
        "getMagnitude console off", [](P p) { return serial_getMagnitude(p, CH, false); }, "$MCG,1\n", false);
    row(
        "getVGA_attenuation console on", [](P p) { return serial_getVGA_attenuation(p, CH, true); },
        "$GCG,1\n", true);
    row(
        "getPWM_settings", [](P p) { return serial_getPWM_settings(p, CH); }, "$DCG,1\n", true);
    row(
        "getDLL_status", [](P p) { return serial_getDLL_status(p, CH); }, "$DLEG,1\n", true,
        "get DLL enable status");
    row(
        "getDLL_settings", [](P p) { return serial_getDLL_settings(p, CH); }, "$DLCG,1\n", true,
        "get DLL settings");
    row(
        "getALL_status", [](P p) { return serial_getALL_status(p, CH); }, "$ALEG,1\n", true);
    row(
        "getALL_settings", [](P p) { return serial_getALL_settings(p, CH); }, "$ALCG,1\n", true);
    row(
        "get_DVGA_forward", [](P p) { return serial_get_DVGA_forward(p, CH); }, "$FWDG,1\n", true);
    row(
        "get_DVGA_reflected", [](P p) { return serial_get_DVGA_reflected(p, CH); }, "$RFLG,1\n", true);
}

void LinkCommandsTest::requestLine()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, request);
    QFETCH(bool, logged);
    QFETCH(QString, ownLine);
    QFETCH(QString, forbiddenLine);

    // Snapshot taken before the call, because the board's list already holds every earlier row's
    // request.
    const int before = board.requests().size();
    capture->clear();
    const QString reply = call(port);

    // Waits until one more request has arrived, then requires exactly one more, so a command that
    // wrote two lines would fail.
    QVERIFY(board.waitForRequests(before + 1));
    const QList<QByteArray> lines = board.requestLines();
    QCOMPARE(lines.size(), before + 1);
    QCOMPARE(lines.last(), request);

    // The reply comes back raw, keyword and line end included.
    if (!reply.isEmpty()) {
        // Keyword is the request up to and including its first comma: "$FCS,1,2450\n" gives
        // "$FCS,", which the raw reply must start with, ending in CR LF.
        const QString keyword = QString::fromLatin1(request.left(request.indexOf(',') + 1));
        QVERIFY2(reply.startsWith(keyword) && reply.endsWith("\r\n"), qPrintable(reply));
    }

    // The TX line holds the request with its trailing "\n", exactly as sent.
    const QString txLine = QStringLiteral("TX:\t") + QString::fromLatin1(request);
    QCOMPARE(capture->hasLine(txLine), logged);
    // With console off not a single RX line may appear; with it on, at least one is required.
    QCOMPARE(capture->countStartingWith(QStringLiteral("RX:\t")) > 0, logged);

    // Both sides are whitespace-simplified, so tabs, line ends and doubled spaces in console
    // output do not matter: "GCS Attenuation: 9\n" matches "GCS Attenuation: 9".
    QStringList simplified;
    for (const QString &line : capture->lines())
        simplified << line.simplified();
    if (!ownLine.isEmpty())
        QVERIFY2(simplified.contains(ownLine.simplified()), qPrintable(simplified.join(" | ")));
    if (!forbiddenLine.isEmpty())
        QVERIFY(!simplified.contains(forbiddenLine.simplified()));
}

void LinkCommandsTest::nonFiniteValue_isRefusedUnsent_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("refusal");
    using P = QSerialPort &;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each expected refusal is the keyword and channel with NOT_SENT_TEXT appended directly, with
    // no separator added here.
    const QString notSent = QLatin1String(NOT_SENT_TEXT);

    // One command of each real format, and one with the bad value among good ones.
    QTest::newRow("g6 frequency nan")
        << Call([=](P p) { return serial_setFrequency(p, CH, nan); }) << "$FCS,1" + notSent;
    QTest::newRow("g6 dBm power -inf")
        << Call([=](P p) { return serial_setPower_dbm(p, CH, -inf); }) << "$PWRDS,1" + notSent;
    QTest::newRow("trunc phase inf") << Call([=](P p) { return serial_setPhase(p, CH, inf); })
                                     << "$PCS,1" + notSent;
    QTest::newRow("f1 attenuation nan")
        << Call([=](P p) { return serial_setVGA_attenuation(p, CH, nan); }) << "$GCS,1" + notSent;
    // The first four values are finite and only the fifth is NaN; one non-finite value is enough
    // for the whole request to be refused.
    QTest::newRow("DLL settings, threshold nan")
        << Call([=](P p) { return serial_setDLL_settings(p, CH, 2400, 2500, 2400, 1, nan, 0); })
        << "$DLCS,1" + notSent;
    // The duty cycle only enters the request when PWM is on, so the NaN is given with enable true.
    QTest::newRow("PWM on, duty cycle nan")
        << Call([=](P p) { return serial_setPWM_enable(p, CH, true, nan); }) << "$DCS,1" + notSent;
}

// The refusal stands in for the reply: no request reaches the board, and the reply checker sees no
// ",OK" and reads the setting back.
void LinkCommandsTest::nonFiniteValue_isRefusedUnsent()
{
    QFETCH(Call, call);
    QFETCH(QString, refusal);
    const int before = board.requests().size();
    // The returned text must equal the refusal exactly, since it takes the reply's place.
    QCOMPARE(call(port), refusal);
    // A request sent anyway would reach the board within this wait.
    QVERIFY(!board.waitForRequests(before + 1, 300));
}

void LinkCommandsTest::triggeringModesTwoAndThreeAnswerLocally_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("triggered master") << 2;
    QTest::newRow("triggered slave") << 3;
}

void LinkCommandsTest::triggeringModesTwoAndThreeAnswerLocally()
{
    QFETCH(int, mode);
    const int before = board.requests().size();
    capture->clear();
    // Modes 2 and 3 get this fixed text back; the six timing arguments play no part.
    QCOMPARE(serial_setPWM_triggering(port, CH, mode, 1, 2, 3, 4, 5, 6),
             QStringLiteral("$DCTS,Function not supported yet."));
    QVERIFY(capture->hasLine(QStringLiteral("this functionality is not yet supported")));
    // A request that follows is the next one the board sees: nothing went out in between.
    serial_getRF_status(port, CH, false);
    QVERIFY(board.waitForRequests(before + 1));
    // Everything received since the snapshot must be exactly the marker, which proves the
    // triggering call sent nothing.
    QCOMPARE(board.requestLines().mid(before), QList<QByteArray>{"$ECG,1\n"});
}

void LinkCommandsTest::powerReading_data()
{
    QTest::addColumn<bool>("watt");
    // Line ends are written as the two-character escapes \r and \n, because the reply travels
    // inside a simulator control command.
    QTest::addColumn<QString>("reply"); // sgsim control text
    QTest::addColumn<bool>("console");
    QTest::addColumn<double>("forward");
    QTest::addColumn<double>("reflected");
    QTest::addColumn<bool>("logged");

    // Equals the starting value of frw and rfl in powerReading, so a rejected reply shows up as
    // both outputs still at -99.
    const double unchanged = -99;
    QTest::newRow("good reply sets both") << false << "$PPDG,1,45.3,20.1\\r\\n"
                                          << true << 45.3 << 20.1 << true;
    QTest::newRow("good reply quiet without console") << false << "$PPDG,1,45.3,20.1\\r\\n"
                                                      << false << 45.3 << 20.1 << false;
    QTest::newRow("negative powers") << false << "$PPDG,1,-3.5,-10.25\\r\\n"
                                     << false << -3.5 << -10.25 << false;
    // An ERR field rejects the reply even when power values come before it, as the next row shows.
    QTest::newRow("error reply leaves both") << false << "$PPDG,1,ERR\\r\\n"
                                             << true << unchanged << unchanged << false;
    QTest::newRow("error after values leaves both") << false << "$PPDG,1,45.3,20.1,ERR\\r\\n"
                                                    << true << unchanged << unchanged << false;
    // A dBm reading accepts only a PPDG reply; a PPG reply with valid numbers is ignored.
    QTest::newRow("other keyword leaves both") << false << "$PPG,1,45.3,20.1\\r\\n"
                                               << true << unchanged << unchanged << false;
    QTest::newRow("too few fields leaves both") << false << "$PPDG,1,45.3\\r\\n"
                                                << true << unchanged << unchanged << false;
    // A field that is not a number reads as 0 without rejecting the reply, and the other power is
    // still taken (20.1).
    QTest::newRow("field that is no number reads 0") << false << "$PPDG,1,abc,20.1\\r\\n"
                                                     << false << 0.0 << 20.1 << false;
    // Line ends anywhere are taken out before the reply is read; the powers end at the next comma.
    QTest::newRow("line end inside a field") << false << "$PPDG,1,45\\r.3,20.1\\r\\n"
                                             << false << 45.3 << 20.1 << false;
    // Once line ends are removed, "$PP" + "DG" joins back into the PPDG keyword, so 40 and 20 are
    // read.
    QTest::newRow("line end inside the keyword") << false << "$PP\\r\\nDG,1,40,20\\r\\n"
                                                 << false << 40.0 << 20.0 << false;
    // Fields after the two powers are ignored.
    QTest::newRow("more fields behind the powers") << false << "$PPDG,1,45.3,20.1,7\\r\\n"
                                                   << false << 45.3 << 20.1 << false;
    QTest::newRow("watt reading") << true << "$PPG,1,250.5,3.25\\r\\n" << true << 250.5 << 3.25 << true;
    // The mirror of the "other keyword" row: a watt reading rejects a PPDG reply.
    QTest::newRow("watt reading ignores dBm reply") << true << "$PPDG,1,45.3,20.1\\r\\n"
                                                    << true << unchanged << unchanged << false;
}

void LinkCommandsTest::powerReading()
{
    QFETCH(bool, watt);
    QFETCH(QString, reply);
    QFETCH(bool, console);
    QFETCH(double, forward);
    QFETCH(double, reflected);
    QFETCH(bool, logged);

    // Sets the simulator's answer for the keyword this reading will request (PPG for watt, PPDG
    // for dBm) before the read is made.
    QVERIFY(board.command(QStringLiteral("reply ") + (watt ? "PPG " : "PPDG ") + reply));
    capture->clear();
    // Start values match `unchanged` in the data, so an output that parsing never wrote compares
    // equal to -99.
    double frw = -99, rfl = -99;
    if (watt)
        serial_readPower_watt(port, CH, frw, rfl, console);
    else
        serial_readPower_dbm(port, CH, frw, rfl, console);
    QCOMPARE(frw, forward);
    QCOMPARE(rfl, reflected);
    const QString prefix =
        watt ? QStringLiteral("serial_readPower_watt: ") : QStringLiteral("serial_readPower_dbm: ");
    // The reading's own console line appears exactly once, and only when the reply was accepted
    // with console on.
    QCOMPARE(capture->countStartingWith(prefix), logged ? 1 : 0);
}

// Generates main, which builds the application object and runs the slots in declaration order,
// each data-driven test once per row.
QTEST_MAIN(LinkCommandsTest)
#include "tst_link_commands.moc"
