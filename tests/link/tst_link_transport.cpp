// Board transport against sgsim over a real pseudo-terminal: drain, chunked and long replies, the
// pass limit, packet loss with reconnect and resend, the port search and the board reset. The fatal
// "Message Lost" exit runs in a helper process (link_exchange) so its exit status can be seen.

#include "configfile.h"
#include "consolecapture.h"
#include "fakeboard.h"
#include "noticerecorder.h"
#include "portlist.h"
#include "pseudoterminal.h"
#include "simulator.h"
#include "terminate.h"
#include "textio.h"
#include "transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

Q_DECLARE_METATYPE(QList<SerialPortRecord>)

namespace {

const QString PACKET_LOSS_TEXT =
    QStringLiteral("Cannot read data: packet loss detected.\n\nSoftware will attempt to reconnect.");

SerialPortRecord usbPort(const QString &name, quint16 vendor, quint16 product)
{
    SerialPortRecord record;
    record.portName = name;
    record.systemLocation = QStringLiteral("/dev/") + name;
    record.hasVendorIdentifier = record.hasProductIdentifier = true;
    record.vendorIdentifier = vendor;
    record.productIdentifier = product;
    return record;
}

SerialPortRecord plainPort(const QString &name)
{
    SerialPortRecord record;
    record.portName = name;
    record.systemLocation = QStringLiteral("/dev/") + name;
    return record;
}

// Runs an action at the moment the link writes a console line that starts with `prefix` (the line
// itself still reaches the handlers before, the test's capture among them).
class ConsoleTrigger
{
public:
    ConsoleTrigger(const QString &prefix, std::function<void()> action)
        : prefix(prefix), action(std::move(action))
    {
        active = this;
        previous = qInstallMessageHandler(&ConsoleTrigger::handle);
    }
    ~ConsoleTrigger()
    {
        qInstallMessageHandler(previous);
        active = nullptr;
    }
    ConsoleTrigger(const ConsoleTrigger &) = delete;
    ConsoleTrigger &operator=(const ConsoleTrigger &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        ConsoleTrigger *trigger = active;
        if (trigger->previous)
            trigger->previous(type, context, message);
        if (message.startsWith(trigger->prefix) && trigger->action)
            std::exchange(trigger->action, nullptr)();
    }

    static inline ConsoleTrigger *active = nullptr;
    QString prefix;
    std::function<void()> action;
    QtMessageHandler previous = nullptr;
};

} // namespace

class LinkTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void noDrainWhenNothingIsPending();
    void pendingInputIsDrainedAndLoggedFirst();
    void drainGivesUpOnABoardThatNeverFallsSilent();
    void replyIsReadWhole_data();
    void replyIsReadWhole();
    void passLimit_data();
    void passLimit();
    void consoleSwitch_data();
    void consoleSwitch();
    void lostReplyIsResentAfterReconnect();
    void reconnectWaitsForAnUnpluggedBoard();
    void portReopeningOnTheFifthAttemptCounts();
    void fatalLoss_data();
    void fatalLoss();
    void portSearch_data();
    void portSearch();
    void resetClearsUntilTheBoardFallsSilent();
    void resetClearingIsBounded();
    void writesABoardCannotTakeAtOnceArriveWholeAndInOrder();
    void lateTextIsNeverTakenForALaterReply_data();
    void lateTextIsNeverTakenForALaterReply();
    void boardWriteGateAfterAStop_data();
    void boardWriteGateAfterAStop();
    void refusedRequestIsNeitherWrittenNorAwaited_data();
    void refusedRequestIsNeitherWrittenNorAwaited();
    void teardownTakesOnlyTheReplyToItsRequest_data();
    void teardownTakesOnlyTheReplyToItsRequest();

private:
    QString exchange(const QString &request, bool console = false, qint64 *elapsedMs = nullptr);
    void startJunkAfterRequest(int requestCount, const QString &junkCommand, int stopAfterMs);

    SimulatorProcess board;
    QSerialPort port;
    ConsoleCapture *console = nullptr;
    NoticeRecorder *boxes = nullptr;
    std::thread helper;
    std::atomic<qint64> junkStoppedAt{-1};
    QElapsedTimer clock;
};

void LinkTransportTest::initTestCase()
{
    clock.start();
    QVERIFY(board.start());
    serial_Setup(port, board.linkPath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
}

void LinkTransportTest::init()
{
    writeConfig(QStringLiteral("HALQ_port_1=") + board.linkPath() + QStringLiteral("\n"));
    console = new ConsoleCapture;
    console->clear();
    boxes = new NoticeRecorder;
}

void LinkTransportTest::cleanup()
{
    if (helper.joinable())
        helper.join();
    board.command(QStringLiteral("junk-every 0"));
    delete boxes;
    delete console;
    setSerialPortLister({});
    // Whatever a test left on the line goes, so the next one starts clean.
    if (!port.isOpen()) {
        serial_Setup(port, board.linkPath());
        port.open(QIODevice::ReadWrite);
    }
    QTest::qWait(50);
    port.clear();
}

void LinkTransportTest::cleanupTestCase()
{
    port.close();
    board.stop();
}

QString LinkTransportTest::exchange(const QString &request, bool consoleOn, qint64 *elapsedMs)
{
    QElapsedTimer timer;
    timer.start();
    const QString reply = serialWriteRead(port, request, consoleOn);
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    return reply;
}

// Starts unsolicited input once sgsim has seen requestCount requests; stops it stopAfterMs later
// (never when negative) and notes when, on the test's clock.
void LinkTransportTest::startJunkAfterRequest(int requestCount, const QString &junkCommand, int stopAfterMs)
{
    junkStoppedAt = -1;
    helper = std::thread([this, requestCount, junkCommand, stopAfterMs] {
        board.waitForRequests(requestCount, 10000);
        board.command(junkCommand);
        if (stopAfterMs < 0)
            return;
        QThread::msleep(stopAfterMs);
        board.command(QStringLiteral("junk-every 0"));
        junkStoppedAt = clock.elapsed();
    });
}

void LinkTransportTest::noDrainWhenNothingIsPending()
{
    qint64 elapsed = 0;
    QCOMPARE(exchange(QStringLiteral("$ECG,1"), false, &elapsed), QStringLiteral("$ECG,1,0\r\n"));
    QCOMPARE(console->countStartingWith(QStringLiteral("BUFFER JUNK: ")), 0);
    QVERIFY2(elapsed < 400, qPrintable(QString::number(elapsed))); // no 500 ms silence wait
}

void LinkTransportTest::pendingInputIsDrainedAndLoggedFirst()
{
    QVERIFY(board.command(QStringLiteral("junk stale\\r\\nline")));
    QTRY_VERIFY(port.bytesAvailable() > 0); // the event loop has taken it in, as between two ticks

    qint64 elapsed = 0;
    QCOMPARE(exchange(QStringLiteral("$ECG,1"), false, &elapsed), QStringLiteral("$ECG,1,0\r\n"));
    QVERIFY(console->hasLine(QStringLiteral("BUFFER JUNK: stale\r\nline")));
    QVERIFY2(elapsed >= 490, qPrintable(QString::number(elapsed)));
    QVERIFY(boxes->notices.isEmpty());
}

void LinkTransportTest::drainGivesUpOnABoardThatNeverFallsSilent()
{
    QVERIFY(board.command(QStringLiteral("junk-every 100 noise ")));
    QTRY_VERIFY(port.bytesAvailable() > 0);

    qint64 elapsed = 0;
    const QString reply = exchange(QStringLiteral("$ECG,1"), false, &elapsed);
    QVERIFY2(reply.contains(QStringLiteral("$ECG,1,0\r\n")), qPrintable(reply));
    QVERIFY(console->hasLine(QStringLiteral("Input did not fall silent within 5000 ms")));
    QCOMPARE(console->countStartingWith(QStringLiteral("BUFFER JUNK: noise")), 1);
    QVERIFY2(elapsed >= 5000 && elapsed < 8000, qPrintable(QString::number(elapsed)));
}

void LinkTransportTest::replyIsReadWhole_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");

    const QString manufacturer = QString(80, QLatin1Char('M'));
    const QString model = QString(80, QLatin1Char('m'));
    const QString serial = QString(81, QLatin1Char('7'));
    const QString identity = manufacturer + "," + model + "," + serial;
    // 252 bytes: four chunks of exactly one full 63-byte read buffer each.
    const QString longReply = "$IDN,1," + identity + "\r\n";

    QTest::newRow("split over four chunks") << QStringList{"chunks 4 2"} << "$ECG,1"
                                            << "$ECG,1,0\r\n";
    QTest::newRow("longer than the 63-byte buffer")
        << QStringList{"identity " + identity} << "$IDN,1" << longReply;
    QTest::newRow("full-buffer chunks 10 ms apart ride the 25 ms wait")
        << QStringList{"identity " + identity, "chunks 4 10"} << "$IDN,1" << longReply;
    QTest::newRow("second line in the same chunk stays") << QStringList{"double"} << "$ECG,1"
                                                         << "$ECG,1,0\r\n$ECG,1,0\r\n";
    QTest::newRow("part of another line after the reply stays")
        << QStringList{"reply ECG $ECG,1,1\\r\\n$ST,1"} << "$ECG,1"
        << "$ECG,1,1\r\n$ST,1";
}

void LinkTransportTest::replyIsReadWhole()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, request);
    QFETCH(QString, reply);
    for (const QString &command : setup)
        QVERIFY(board.command(command));
    QCOMPARE(exchange(request), reply);
    QVERIFY(boxes->notices.isEmpty());
    board.command(QStringLiteral("identity Norvane RF Systems,SGX-2450,NV24-00317"));
}

void LinkTransportTest::passLimit_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("startCounter");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QString>("text");

    QTest::newRow("complete on the 19th pass") << QString() << 18 << false << "$ECG,1,0\r\n";
    QTest::newRow("complete only on the 20th pass counts as lost")
        << QString() << 19 << true << "$ECG,1,0\r\n";
    QTest::newRow("nothing arrives") << "silent 1" << 0 << true << "";
    // A short first chunk earns no 25 ms wait: the 1 ms passes run out long before the rest.
    QTest::newRow("rest of a short reply comes too late") << "chunks 2 300" << 0 << true << "$ECG,";
}

void LinkTransportTest::passLimit()
{
    QFETCH(QString, setup);
    QFETCH(int, startCounter);
    QFETCH(bool, lost);
    QFETCH(QString, text);
    if (!setup.isEmpty())
        QVERIFY(board.command(setup));

    serialWrite(port, QStringLiteral("$ECG,1"), false);
    QString rx;
    int counter = startCounter;
    int limit = 20;
    serialRead(port, rx, counter, limit);
    QCOMPARE(counter >= limit, lost);
    QCOMPARE(rx, text);
    QTest::qWait(400); // let a late rest arrive before the line is cleared
}

void LinkTransportTest::consoleSwitch_data()
{
    QTest::addColumn<bool>("consoleOn");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

void LinkTransportTest::consoleSwitch()
{
    QFETCH(bool, consoleOn);
    exchange(QStringLiteral("$ECG,1"), consoleOn);
    QCOMPARE(console->hasLine(QStringLiteral("TX:\t$ECG,1\n")), consoleOn);
    QCOMPARE(console->hasLine(QStringLiteral("RX:\t$ECG,1,0\r\n\n")), consoleOn);
}

void LinkTransportTest::lostReplyIsResentAfterReconnect()
{
    QVERIFY(board.command(QStringLiteral("silent 1")));
    const int before = board.requests().size();

    qint64 elapsed = 0;
    QCOMPARE(exchange(QStringLiteral("$FCS,1,2450"), false, &elapsed), QStringLiteral("$FCS,1,OK\r\n"));

    QCOMPARE(boxes->notices.size(), 1);
    QCOMPARE(boxes->notices.first().title, QStringLiteral("Packet Loss Detected!"));
    QCOMPARE(boxes->notices.first().text, PACKET_LOSS_TEXT);
    QVERIFY(boxes->notices.first().kind == NoticeKind::Critical);
    // The request went out twice, byte for byte the same.
    QCOMPARE(board.requestLines().mid(before), (QList<QByteArray>{"$FCS,1,2450\n", "$FCS,1,2450\n"}));
    QCOMPARE(port.portName(), board.linkPath());
    QVERIFY(port.isOpen());

    // In order: the notice, the port found, the resend, then TX and RX although console was off.
    const int loss = console->indexOf(QStringLiteral("Packet loss detected!"));
    const int found = console->indexOf(board.linkPath(), loss);
    const int resend = console->indexOf(QStringLiteral("resending the following command $FCS,1,2450"), found);
    const int tx = console->indexOf(QStringLiteral("TX:\t$FCS,1,2450\n"), resend);
    const int rx = console->indexOf(QStringLiteral("RX:\t$FCS,1,OK\r\n\n"), tx);
    QVERIFY2(loss >= 0 && found > loss && resend > found && tx > resend && rx > tx,
             qPrintable(console->lines().join(" | ")));
    QCOMPARE(console->lineCount(QStringLiteral("TX:\t$FCS,1,2450\n")), 1);
    // 1000 ms for the first byte, 1000 ms before the port is reopened.
    QVERIFY2(elapsed >= 1900, qPrintable(QString::number(elapsed)));
}

void LinkTransportTest::reconnectWaitsForAnUnpluggedBoard()
{
    QVERIFY(board.command(QStringLiteral("unplug 2500")));
    QVERIFY(board.waitForLink(false));
    const int before = board.requests().size();

    QCOMPARE(exchange(QStringLiteral("$ECG,1")), QStringLiteral("$ECG,1,0\r\n"));
    QVERIFY(boxes->sawTitle(QStringLiteral("Packet Loss Detected!")));
    QVERIFY(!boxes->sawTitle(QStringLiteral("Message Lost")));
    const QString missing = QStringLiteral("Could not detect device on port ") + board.linkPath();
    QVERIFY2(console->lineCount(missing) >= 2, qPrintable(console->lines().join(" | ")));
    // Only the resend reached the board that came back.
    QCOMPARE(board.requestLines().mid(before), QList<QByteArray>{"$ECG,1\n"});
}

void LinkTransportTest::portReopeningOnTheFifthAttemptCounts()
{
    writeConfig(QStringLiteral("channel_select=1\n")); // no HALQ_port_1: search by USB identifiers
    int searches = 0;
    SerialPortRecord simulated = usbPort(QString(), SG_BOARD_VENDOR_ID, SG_BOARD_PRODUCT_ID);
    simulated.portName = simulated.systemLocation = board.linkPath();
    const SerialPortRecord second =
        usbPort(QStringLiteral("ttyACM7"), SG_BOARD_VENDOR_ID, SG_BOARD_PRODUCT_ID);
    setSerialPortLister([&] {
        ++searches;
        return searches < 5 ? QList<SerialPortRecord>{} : QList<SerialPortRecord>{simulated, second};
    });
    QVERIFY(board.command(QStringLiteral("silent 1")));

    QCOMPARE(exchange(QStringLiteral("$ECG,1")), QStringLiteral("$ECG,1,0\r\n"));
    QCOMPARE(searches, 5);
    QCOMPARE(console->lineCount(QStringLiteral("Could not auto-detect signal generator board")), 4);
    QCOMPARE(console->lineCount(QStringLiteral("Multiple signal generator boards found")), 1);
    QCOMPARE(port.portName(), board.linkPath()); // the first of the two boards
    QVERIFY(!boxes->sawTitle(QStringLiteral("Message Lost")));
}

void LinkTransportTest::fatalLoss_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("requestsSeen");
    QTest::addColumn<int>("missingPortLines");

    QTest::newRow("board never comes back") << "unplug" << 0 << 5;
    QTest::newRow("resent request lost too") << "silent 2" << 2 << 0;
}

void LinkTransportTest::fatalLoss()
{
    QFETCH(QString, fault);
    QFETCH(int, requestsSeen);
    QFETCH(int, missingPortLines);

    SimulatorProcess own; // a board of its own: this one may stay unplugged
    QVERIFY(own.start());
    writeConfig(QStringLiteral("HALQ_port_1=") + own.linkPath() + QStringLiteral("\n"));

    QProcess exchanger;
    exchanger.start(QCoreApplication::applicationDirPath() + QStringLiteral("/link_exchange"),
                    {own.linkPath(), QStringLiteral("$ECG,1")});
    QVERIFY(exchanger.waitForStarted());
    QByteArray ready;
    QTRY_VERIFY_WITH_TIMEOUT((ready += exchanger.readAllStandardOutput()).contains("READY\n") ||
                                 exchanger.state() == QProcess::NotRunning,
                             10000);
    QVERIFY2(ready == "READY\n", exchanger.readAllStandardError().constData());
    QVERIFY(own.command(fault));
    exchanger.write("go\n");
    QVERIFY(exchanger.waitForFinished(30000));

    const QString out = QString::fromUtf8(exchanger.readAllStandardOutput());
    const QString err = QString::fromUtf8(exchanger.readAllStandardError());
    QCOMPARE(exchanger.exitStatus(), QProcess::NormalExit);
    QCOMPARE(exchanger.exitCode(), 255);
    QCOMPARE(out, QStringLiteral("BOX Packet Loss Detected!\nBOX Message Lost\nEXIT -1\n"));
    QCOMPARE(err.count(QStringLiteral("Could not detect device on port ") + own.linkPath()),
             missingPortLines);
    QCOMPARE(own.requests().size(), requestsSeen);
}

void LinkTransportTest::portSearch_data()
{
    QTest::addColumn<QString>("configured"); // "<link>": the simulator's link, "<file>": a plain file
    QTest::addColumn<QList<SerialPortRecord>>("listed");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("lines"); // in this order
    QTest::addColumn<QString>("absent");

    const SerialPortRecord cable = usbPort("ttyUSB0", RCM_CABLE_VENDOR_ID, RCM_CABLE_PRODUCT_ID);
    const SerialPortRecord boardA = usbPort("ttyACM0", SG_BOARD_VENDOR_ID, SG_BOARD_PRODUCT_ID);
    const SerialPortRecord boardB = usbPort("ttyACM1", SG_BOARD_VENDOR_ID, SG_BOARD_PRODUCT_ID);
    const SerialPortRecord otherProduct = usbPort("ttyACM2", SG_BOARD_VENDOR_ID, 0x0084);
    const SerialPortRecord plain = plainPort("ttyS5");

    QTest::newRow("two boards in system order")
        << QString() << QList<SerialPortRecord>{cable, boardA, plain, otherProduct, boardB}
        << QStringList{"ttyACM0", "ttyACM1"}
        << QStringList{"ttyACM0", "ttyACM1", "Multiple signal generator boards found"} << QString();
    QTest::newRow("one board") << QString() << QList<SerialPortRecord>{cable, boardB}
                               << QStringList{"ttyACM1"} << QStringList{"ttyACM1"}
                               << "Multiple signal generator boards found";
    QTest::newRow("no board") << QString() << QList<SerialPortRecord>{cable, otherProduct, plain}
                              << QStringList{} << QStringList{"Could not auto-detect signal generator board"}
                              << QString();
    QTest::newRow("configured by port name") << "ttyS5" << QList<SerialPortRecord>{boardA, plain}
                                             << QStringList{"ttyS5"} << QStringList{"ttyS5"} << QString();
    QTest::newRow("configured by system location")
        << "/dev/ttyS5" << QList<SerialPortRecord>{plain} << QStringList{"ttyS5"} << QStringList{"ttyS5"}
        << QString();
    QTest::newRow("configured pseudo-terminal the system does not list")
        << "<link>" << QList<SerialPortRecord>{} << QStringList{"<link>"} << QStringList{"<link>"}
        << QString();
    QTest::newRow("configured name missing never falls back to USB")
        << "/nonexistent/sg" << QList<SerialPortRecord>{boardA} << QStringList{}
        << QStringList{"Could not detect device on port /nonexistent/sg"}
        << "Could not auto-detect signal generator board";
    QTest::newRow("configured plain file is no port")
        << "<file>" << QList<SerialPortRecord>{} << QStringList{}
        << QStringList{"Could not detect device on port <file>"} << QString();
}

void LinkTransportTest::portSearch()
{
    QFETCH(QString, configured);
    QFETCH(QList<SerialPortRecord>, listed);
    QFETCH(QStringList, found);
    QFETCH(QStringList, lines);
    QFETCH(QString, absent);

    const QString file = QCoreApplication::applicationFilePath();
    auto expand = [&](QString text) {
        return text.replace(QStringLiteral("<link>"), board.linkPath())
            .replace(QStringLiteral("<file>"), file);
    };
    writeConfig(configured.isEmpty() ? QStringLiteral("channel_select=1\n")
                                     : QStringLiteral("HALQ_port_1=") + expand(configured) + "\n");
    setSerialPortLister([listed] { return listed; });

    const QList<SerialPortRecord> ports = serial_get_HALQ_port_quiet();
    QStringList names;
    for (const SerialPortRecord &port : ports)
        names << port.portName;
    QStringList expected;
    for (const QString &name : found)
        expected << expand(name);
    QCOMPARE(names, expected);

    int at = -1;
    for (const QString &line : lines) {
        at = console->indexOf(expand(line), at + 1);
        QVERIFY2(at >= 0, qPrintable(expand(line) + " not in: " + console->lines().join(" | ")));
    }
    if (!absent.isEmpty())
        QVERIFY(!console->hasLine(absent));
    QVERIFY(boxes->notices.isEmpty());
}

void LinkTransportTest::resetClearsUntilTheBoardFallsSilent()
{
    startJunkAfterRequest(board.requests().size() + 1, QStringLiteral("junk-every 100 booting..."), 1000);
    const QString reply = serial_reset(port, QStringLiteral("1"));
    const qint64 returnedAt = clock.elapsed();
    helper.join();

    QCOMPARE(reply, QStringLiteral("$RST,1,OK\r\n"));
    QVERIFY(console->hasLine(QStringLiteral("Resetting SG board")));
    QVERIFY(console->hasLine(QStringLiteral("Serial buffer cleared after reset\n")));
    QVERIFY(console->hasLine(QStringLiteral("TX:\t$RST,1\n")));
    // Clearing went on while the board talked and ended only after a silent 500 ms.
    QVERIFY2(junkStoppedAt >= 0 && returnedAt - junkStoppedAt >= 250,
             qPrintable(QString("stopped %1 returned %2").arg(qint64(junkStoppedAt)).arg(returnedAt)));

    // Nothing of the chatter is left for the next request.
    console->clear();
    QCOMPARE(exchange(QStringLiteral("$ST,1")), QStringLiteral("$ST,1,0,20\r\n"));
    QCOMPARE(console->countStartingWith(QStringLiteral("BUFFER JUNK: ")), 0);
    exchange(QStringLiteral("$ERRC,1"));
}

void LinkTransportTest::resetClearingIsBounded()
{
    startJunkAfterRequest(board.requests().size() + 1, QStringLiteral("junk-every 100 chatter"), -1);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(serial_reset(port, QStringLiteral("1")), QStringLiteral("$RST,1,OK\r\n"));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed >= 10000 && elapsed < 13000, qPrintable(QString::number(elapsed)));
    QVERIFY(console->hasLine(QStringLiteral("Input did not fall silent within 10000 ms after reset")));
    QVERIFY(console->hasLine(QStringLiteral("Serial buffer cleared after reset\n")));
    helper.join();
    board.command(QStringLiteral("junk-every 0"));
    QTest::qWait(200);
    port.clear();
    exchange(QStringLiteral("$ERRC,1"));
}

// A board that reads nothing for a while (its input full) must still get every byte, in order, the
// later requests behind the earlier ones, and the port must stay open.
void LinkTransportTest::writesABoardCannotTakeAtOnceArriveWholeAndInOrder()
{
    PseudoTerminal stalled;
    QVERIFY(stalled.isOpen());
    QSerialPort stalledPort;
    serial_Setup(stalledPort, stalled.slavePath());
    QVERIFY2(stalledPort.open(QIODevice::ReadWrite), qPrintable(stalledPort.errorString()));

    // Far more than a pseudo-terminal holds, so most of it must wait in the port.
    QString large;
    for (int i = 0; large.size() < 256 * 1024; ++i)
        large += QStringLiteral("$FCS,1,%1;").arg(i);
    serialWrite(stalledPort, large, false);
    QVERIFY(stalledPort.bytesToWrite() > 0);
    // The board takes what its input holds, so there is room again while the port still holds the
    // rest: the next request must not pass it.
    QByteArray received = stalled.readAvailable(100);
    QVERIFY(!received.isEmpty());
    serialWrite(stalledPort, QStringLiteral("$ECG,1"), false);

    const QByteArray expected = large.toUtf8() + "\n$ECG,1\n";
    received += stalled.readUntil("$ECG,1\n", 20000);
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
    QVERIFY(stalledPort.isOpen());
    // The port's wait for room timed out, which is no fault.
    QVERIFY2(!portReportsFault(stalledPort), qPrintable(stalledPort.errorString()));
}

// A reply, or the rest of one, that comes late must never be taken for a later request's reply: it is
// drained (and logged as junk) or goes with the port's buffer when the port is reopened, and every
// request, the resent one included, gets the board's answer to it. The board answers "$FCS" with
// `pieces` (`gapMs` apart) and, when it is asked again, in full; the test writes `late` itself at
// `moment`. Two more requests follow, each of which must get its own reply.
void LinkTransportTest::lateTextIsNeverTakenForALaterReply_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces"); // empty: the whole reply at once
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QByteArray>("late");
    QTest::addColumn<QString>("moment"); // "before the write", "during the box", "before the resend"
    QTest::addColumn<int>("resent");     // 1 yes, 0 no, -1 either (decided by how fast the passes run)
    QTest::addColumn<QString>("junk");   // the "BUFFER JUNK: " line expected, empty for none

    const QList<QByteArray> firstHalfOnly{"$FCS,1,"};
    const QList<QByteArray> halves{"$FCS,1,", "OK\r\n"};

    QTest::newRow("a stale reply already waiting before the write")
        << QList<QByteArray>{} << 0 << QByteArray("$PCS,1,OK\r\n") << "before the write" << 0
        << "BUFFER JUNK: $PCS,1,OK\r\n";
    QTest::newRow("the rest of the reply while the Packet Loss box is open")
        << firstHalfOnly << 0 << QByteArray("OK\r\n") << "during the box" << 1 << QString();
    QTest::newRow("the rest of the reply between the reopen and the resend")
        << firstHalfOnly << 0 << QByteArray("OK\r\n") << "before the resend" << 1 << "BUFFER JUNK: OK\r\n";
    // Nineteen passes of at least 1 ms each: the rest is normally still read as part of the reply. On a
    // loaded machine the fake board's 15 ms can stretch past the passes; the reply is then lost and
    // resent, and what matters still holds: every request gets its own reply.
    QTest::newRow("the rest 15 ms after the first half")
        << halves << 15 << QByteArray() << QString() << -1 << "BUFFER JUNK: OK\r\n";
    // Lost in most runs (the passes are over); on a slow machine the passes may still be running.
    QTest::newRow("the rest 30 ms after the first half")
        << halves << 30 << QByteArray() << QString() << -1 << "BUFFER JUNK: OK\r\n";
    // Comes while the port is closed for the reconnect.
    QTest::newRow("the rest 800 ms after the first half")
        << halves << 800 << QByteArray() << QString() << 1 << "BUFFER JUNK: OK\r\n";
    // Comes after the port is open again: the resend waits for the board to fall silent first.
    QTest::newRow("the rest 1500 ms after the first half")
        << halves << 1500 << QByteArray() << QString() << 1 << "BUFFER JUNK: OK\r\n";
    // Comes after the silence gap following the reopen would have passed: the resend also waits out
    // the window after the loss.
    QTest::newRow("the rest 1800 ms after the first half")
        << halves << 1800 << QByteArray() << QString() << 1 << "BUFFER JUNK: OK\r\n";
}

void LinkTransportTest::lateTextIsNeverTakenForALaterReply()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, gapMs);
    QFETCH(QByteArray, late);
    QFETCH(QString, moment);
    QFETCH(int, resent);
    QFETCH(QString, junk);

    FakeBoard fake;
    QVERIFY(fake.isOpen());
    writeConfig(QStringLiteral("HALQ_port_1=") + fake.slavePath() + QStringLiteral("\n"));
    QSerialPort link;
    serial_Setup(link, fake.slavePath());
    QVERIFY2(link.open(QIODevice::ReadWrite), qPrintable(link.errorString()));
    if (!pieces.isEmpty())
        fake.queueReplyPieces(QStringLiteral("FCS"), pieces, gapMs * 1000);

    // The window's box runs a nested event loop until the operator acknowledges it.
    QStringList titles;
    setNoticeHandler([&](NoticeKind, const QString &title, const QString &) {
        titles << title;
        if (moment == QLatin1String("during the box") && !late.isEmpty()) {
            QVERIFY(fake.waitUntilAnswered(2000));
            fake.write(late);
            QTest::qWait(200);
        }
    });
    ConsoleTrigger beforeResend(QStringLiteral("resending the following command"), [&] {
        if (moment == QLatin1String("before the resend")) {
            fake.write(late);
            QThread::msleep(50); // in the system's buffer, not yet read by anyone
        }
    });
    if (moment == QLatin1String("before the write")) {
        fake.write(late);
        QThread::msleep(50); // no event-loop turn: the port itself has not read it
        QCOMPARE(link.bytesAvailable(), 0);
    }

    QCOMPARE(serialWriteRead(link, QStringLiteral("$FCS,1,2450"), false), QStringLiteral("$FCS,1,OK\r\n"));
    const bool wasResent = titles.contains(QStringLiteral("Packet Loss Detected!"));
    if (resent >= 0)
        QCOMPARE(wasResent, resent == 1);
    QVERIFY2(!titles.contains(QStringLiteral("Message Lost")), qPrintable(titles.join(" | ")));
    QCOMPARE(serialWriteRead(link, QStringLiteral("$ECG,1"), false), QStringLiteral("$ECG,1,0\r\n"));
    QCOMPARE(serialWriteRead(link, QStringLiteral("$PCG,1"), false), QStringLiteral("$PCG,1,0.000000\r\n"));

    QStringList expectedRequests{QStringLiteral("$FCS,1,2450")};
    if (wasResent)
        expectedRequests << QStringLiteral("$FCS,1,2450");
    expectedRequests << QStringLiteral("$ECG,1") << QStringLiteral("$PCG,1");
    QCOMPARE(fake.requests(), expectedRequests);
    const int junkLines = console->countStartingWith(QStringLiteral("BUFFER JUNK: "));
    if (junk.isEmpty() || (resent < 0 && !wasResent)) {
        QVERIFY2(junkLines == 0, qPrintable(console->lines().join(" | ")));
    } else {
        QVERIFY2(junkLines == 1 && console->hasLine(junk), qPrintable(console->lines().join(" | ")));
    }
    link.close();
}

void LinkTransportTest::boardWriteGateAfterAStop_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("RF off") << QByteArray("$ECS,1,0\n") << true;
    QTest::newRow("RF off behind a line end") << QByteArray("\n$ECS,1,0\n") << true;
    QTest::newRow("RF off with CR LF (the link class)") << QByteArray("$ECS,1,0\r\n") << true;
    QTest::newRow("RF off on another channel") << QByteArray("$ECS,12,0\n") << true;
    QTest::newRow("RF read-back") << QByteArray("$ECG,1\n") << true;
    QTest::newRow("RF on") << QByteArray("$ECS,1,1\n") << false;
    QTest::newRow("status poll") << QByteArray("$ST,1\n") << false;
    QTest::newRow("RF off with one more field") << QByteArray("$ECS,1,0,1\n") << false;
    QTest::newRow("RF off without a channel") << QByteArray("$ECS,,0\n") << false;
    QTest::newRow("RF off without its line end") << QByteArray("$ECS,1,0") << false;
    QTest::newRow("RF off followed by another line") << QByteArray("$ECS,1,0\n$ST,1\n") << false;
    QTest::newRow("RF off behind two line ends") << QByteArray("\n\n$ECS,1,0\n") << false;
    QTest::newRow("read-back behind a line end") << QByteArray("\n$ECG,1\n") << false;
    QTest::newRow("read-back with an argument") << QByteArray("$ECG,1,0\n") << false;
    QTest::newRow("client bytes ending in RF off") << QByteArray("$PWRDS,1,3$ECS,1,0\n") << false;
}

void LinkTransportTest::boardWriteGateAfterAStop()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, allowed);
    QCOMPARE(boardWriteAllowedAfterStop(bytes), allowed);
}

void LinkTransportTest::refusedRequestIsNeitherWrittenNorAwaited_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("RF off goes out and is answered") << "$ECS,1,0" << true;
    QTest::newRow("RF read-back goes out and is answered") << "$ECG,1" << true;
    QTest::newRow("status poll is refused") << "$ST,1" << false;
    QTest::newRow("RF on is refused") << "$ECS,1,1" << false;
}

// While the program ends (here: its teardown, with time left), a refused request reaches neither the
// board nor a wait for its reply: the write-read returns at once, with a console line.
void LinkTransportTest::refusedRequestIsNeitherWrittenNorAwaited()
{
    QFETCH(QString, request);
    QFETCH(bool, allowed);
    QVERIFY(board.command(QStringLiteral("latency 300")));
    const int before = board.requests().size();
    QElapsedTimer elapsed;
    elapsed.start();
    QString reply;
    {
        const TeardownScope teardown(60000);
        reply = serialWriteRead(port, request, true);
    }
    const qint64 took = elapsed.elapsed();
    QVERIFY(board.command(QStringLiteral("latency 0")));
    if (allowed) {
        QVERIFY2(reply.startsWith(request.left(5)), qPrintable(reply));
        QVERIFY(board.waitForRequests(before + 1, 1000));
        QCOMPARE(board.requestLines().value(before), request.toUtf8() + '\n');
        QVERIFY(took >= 300);
    } else {
        QCOMPARE(reply, QString());
        QTest::qWait(100);
        QCOMPARE(board.requests().size(), before);
        QVERIFY2(took < 100, qPrintable(QString::number(took)));
        QVERIFY(console->contains("Not sent, the program is stopping: " + request));
        QVERIFY(!console->contains("TX:\t" + request));
    }
}

void LinkTransportTest::teardownTakesOnlyTheReplyToItsRequest_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("ownReply");
    QTest::newRow("RF off") << "$ECS,1,0"
                            << "$ECS,1,OK\r\n";
    QTest::newRow("RF read-back") << "$ECG,1"
                                  << "$ECG,1,0\r\n";
}

// In the teardown a line that does not answer the request (the late reply to a reading whose wait a
// stop cut short) arrives first: it is discarded with a console line, and the request's own reply,
// which follows, is the one returned.
void LinkTransportTest::teardownTakesOnlyTheReplyToItsRequest()
{
    QFETCH(QString, request);
    QFETCH(QString, ownReply);
    // The late line and the request's own reply in one write, the late one first.
    QString escaped = "$ST,1,1,0\r\n" + ownReply;
    escaped.replace("\r", "\\r").replace("\n", "\\n");
    QVERIFY(board.command("reply " + request.mid(1, 3) + " " + escaped));
    QString reply;
    {
        const TeardownScope teardown(60000);
        reply = serialWriteRead(port, request, true);
    }
    QCOMPARE(reply, ownReply);
    QVERIFY2(console->contains("Not the reply to " + request + ", discarded: $ST,1,1,0"),
             qPrintable(console->lines().join("|")));
}

QTEST_MAIN(LinkTransportTest)
#include "tst_link_transport.moc"
