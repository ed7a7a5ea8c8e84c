// Remote command mode against sgsim: text passes unframed both ways over a second pseudo-terminal and
// over real loopback TCP clients; only the latest client is served; leaving with and without a reset;
// failed entries; and many client cycles that must leave one board-port connection and no socket pile-up.

#include "boardwindow.h"
#include "confighandler.h"
#include "mainwindow.h"
#include "pseudoterminal.h"
#include "simwindow.h"
#include "tcpport.h"
#include "terminate.h"
#include "ui_mainwindow.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

constexpr quint16 remotePort = remoteTcpPort;
constexpr int waitMs = 15000;

const QByteArray identityRequest = "$IDN,1\n";
// sgsim's identity reply, as the board sends it.
const QByteArray identityReply = "$IDN,1,Norvane RF Systems,SGX-2450,NV24-00317\r\n";
const QString listeningLine = ">\tTCP Server is listening for connections at:\n\tIP:\t\t";

QString settingsLog(const MainWindow &w)
{
    return w.ui->settings_plainTextEdit->toPlainText();
}

// Collects what arrives on a device until it holds `end` or the time is up, keeping the event loop going.
QByteArray collectUntil(const std::function<QByteArray()> &read, const QByteArray &end, int timeoutMs)
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    while (!bytes.contains(end) && !deadline.hasExpired()) {
        QTest::qWait(10);
        bytes += read();
    }
    return bytes;
}

// A loopback client of the remote port, connected once the window has accepted it.
std::unique_ptr<QTcpSocket> connectClient(MainWindow &w)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, remotePort);
    if (!client->waitForConnected(waitMs))
        return nullptr;
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired() && !(w.tcpSocket && w.tcpSocket->peerPort() == client->localPort()))
        QTest::qWait(5);
    if (!(w.tcpSocket && w.tcpSocket->peerPort() == client->localPort()))
        return nullptr;
    return client;
}

// Open file descriptors of this process.
int openDescriptors()
{
    return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

} // namespace

class RemoteModeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usbPassesTextBothWaysByteForByte();
    void tcpServesOnlyTheLatestClient();
    void leaving_data();
    void leaving();
    void leavingWhileTheBoardWorksThroughABurst();
    void failedEntryFallsBackToOff_data();
    void failedEntryFallsBackToOff();
    void unsupportedModeIgnoresConfiguredMode();
    void usbEntryWithBoardPortClosedLeavesRemotePortFree();
    void clientCyclesKeepOneBoardConnectionAndNoSocketPileUp();
    void powerMenuExitLeavesRemoteModeFirst();
};

void RemoteModeTest::initTestCase()
{
    const QString taken = tcpPortTaken();
    QVERIFY2(taken.isEmpty(), qPrintable(taken));
}

void RemoteModeTest::usbPassesTextBothWaysByteForByte()
{
    PseudoTerminal remote;
    QVERIFY(remote.isOpen());
    SimWindow sw;
    QVERIFY(sw.start("remote_command_mode = 1\ninput_port = " + remote.slavePath() + "\n"));
    MainWindow &w = *sw.window;

    QCOMPARE(w.remote_command_mode, 1);
    // The port reports its name as Qt gives it, without the "/dev/" folder.
    QVERIFY(remote.slavePath().endsWith(w.RCM_port.portName()));
    QVERIFY(settingsLog(w).contains(">\tUSB connection opened. Device is listening to " +
                                    w.RCM_port.portName() + "."));
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Settings_page);
    QVERIFY(!w.readings_timer->isActive());
    QVERIFY(!w.ui->menu_home_Button->isEnabled());
    QVERIFY(!w.ui->pushButton_clock_source_master_1->isEnabled());
    QVERIFY(w.ui->pushButton_remote_command_OFF_1->isEnabled());

    const int before = sw.loggedRequests().size();
    QVERIFY(remote.write(identityRequest));
    const QByteArray reply = collectUntil([&] { return remote.readAvailable(); }, "\r\n", waitMs);
    QCOMPARE(reply, identityReply);
    QCOMPARE(sw.loggedRequests().mid(before), QStringList{"$IDN,1\\n"});

    // Text without a line end is passed on as it is; the board sees one request once the rest follows.
    QVERIFY(remote.write("$VER"));
    QTest::qWait(200);
    QVERIFY(remote.write(",1\n"));
    const QByteArray version = collectUntil([&] { return remote.readAvailable(); }, "\r\n", waitMs);
    QVERIFY2(version.startsWith("$VER,1,") && version.endsWith("\r\n"), version.constData());
    QCOMPARE(sw.loggedRequests().mid(before + 1), QStringList{"$VER,1\\n"});
}

void RemoteModeTest::tcpServesOnlyTheLatestClient()
{
    ConsoleCapture console;
    SimWindow sw;
    QVERIFY(sw.start("remote_command_mode = 2\n"));
    MainWindow &w = *sw.window;
    QCOMPARE(w.remote_command_mode, 2);
    // The console line carries the bare address, as the log does.
    QVERIFY2(console.contains("TCP remote command mode ENABLED\nIP:" + w.ipAddress + "\nport: 9001"),
             qPrintable(console.lines().join(" | ")));
    QVERIFY(settingsLog(w).contains(listeningLine + w.ipAddress + "\n\tPort:\t9001"));
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Settings_page);
    QVERIFY(!w.readings_timer->isActive());

    auto first = connectClient(w);
    QVERIFY(first);
    // A dual-stack server reports an IPv4 peer in IPv4-mapped form; the log shows the dotted part.
    QVERIFY(settingsLog(w).contains(">\tNew connection established with [127.0.0.1]."));
    auto second = connectClient(w);
    QVERIFY(second);

    const int before = sw.loggedRequests().size();
    first->write("$VER,1\n");
    QTest::qWait(500);
    QCOMPARE(sw.loggedRequests().size(), before);

    second->write(identityRequest);
    const QByteArray reply = collectUntil([&] { return second->readAll(); }, "\r\n", waitMs);
    QCOMPARE(reply, identityReply);
    QCOMPARE(sw.loggedRequests().mid(before), QStringList{"$IDN,1\\n"});
    QTest::qWait(200);
    QCOMPARE(first->bytesAvailable(), 0);
    QCOMPARE(first->state(), QAbstractSocket::ConnectedState);

    // The earlier client leaves: the server still listens, so the listening line is repeated.
    const int listeningBefore = settingsLog(w).count(listeningLine);
    first->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(settingsLog(w).contains(">\tClient [127.0.0.1] has disconnected."), waitMs);
    QCOMPARE(settingsLog(w).count(listeningLine), listeningBefore + 1);

    // The served client is still served after that.
    second->write(identityRequest);
    QCOMPARE(collectUntil([&] { return second->readAll(); }, "\r\n", waitMs), identityReply);

    // An unserved client that leaves after the served one has gone is named itself, not by the gone
    // served client's address (which is empty by then).
    auto third = connectClient(w);
    QVERIFY(third);
    third->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(w.tcpSocket->state(), QAbstractSocket::UnconnectedState, waitMs);
    const int named = settingsLog(w).count(">\tClient [127.0.0.1] has disconnected.");
    second->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(settingsLog(w).count(">\tClient [127.0.0.1] has disconnected."), named + 1,
                              waitMs);
    QVERIFY(!settingsLog(w).contains("Client []"));
}

void RemoteModeTest::leaving_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("resetOnLeaving");
    QTest::addColumn<bool>("rfOnBeforeEntry");     // the operator switched RF on, then tapped the mode button
    QTest::addColumn<QByteArray>("clientRequest"); // what the served client sends before the leave
    QTest::addColumn<bool>("rfOnLeft");            // RF as the board has it when remote mode is left

    QTest::newRow("TCP, reset") << 2 << true << false << QByteArray() << false;
    QTest::newRow("TCP, no reset") << 2 << false << false << QByteArray() << false;
    QTest::newRow("USB, reset") << 1 << true << false << QByteArray() << false;
    QTest::newRow("USB, no reset") << 1 << false << false << QByteArray() << false;
    QTest::newRow("TCP, no reset, RF left on by the client")
        << 2 << false << false << QByteArray("$ECS,1,1\n") << true;
    QTest::newRow("TCP, no reset, RF left off by the client")
        << 2 << false << true << QByteArray("$ECS,1,0\n") << false;
}

void RemoteModeTest::leaving()
{
    QFETCH(int, mode);
    QFETCH(bool, resetOnLeaving);
    QFETCH(bool, rfOnBeforeEntry);
    QFETCH(QByteArray, clientRequest);
    QFETCH(bool, rfOnLeft);

    PseudoTerminal remote;
    QVERIFY(remote.isOpen());
    SimWindow sw;
    // The window starts without a reset, so the one on leaving is the only "$RST" the board gets.
    QVERIFY(sw.start(QString("continuous_readings_enabled = 1\nremote_command_mode = %1\ninput_port = %2\n")
                         .arg(rfOnBeforeEntry ? 0 : mode)
                         .arg(remote.slavePath())));
    MainWindow &w = *sw.window;
    if (rfOnBeforeEntry) {
        sw.tap(w.ui->pushButton_RF_enable_1);
        QVERIFY(w.settings.RF_enabled);
        sw.tap(mode == 2 ? w.ui->pushButton_remote_command_TCP_1 : w.ui->pushButton_remote_command_USB_1);
    }
    QCOMPARE(w.remote_command_mode, mode);
    std::unique_ptr<QTcpSocket> earlier, client;
    if (mode == 2) {
        earlier = connectClient(w);
        QVERIFY(earlier);
        client = connectClient(w);
        QVERIFY(client);
        if (!clientRequest.isEmpty()) {
            client->write(clientRequest);
            QCOMPARE(collectUntil([&] { return client->readAll(); }, "\r\n", waitMs),
                     QByteArray("$ECS,1,OK\r\n"));
        }
    }

    // Leaving reads the configuration again, so the reset switch is changed for it alone.
    QFile config(QCoreApplication::applicationDirPath() + "/config.txt");
    QVERIFY(config.open(QIODevice::Append));
    config.write(resetOnLeaving ? "reset_on_startup = 1\n" : "reset_on_startup = 0\n");
    config.close();
    delete w.config;
    w.config = new ConfigHandler(config.fileName());

    const int mark = sw.requestCount();
    w.ui->pushButton_remote_command_OFF_1->click();
    const QStringList sent = sw.requestsSince(mark);

    QCOMPARE(w.remote_command_mode, 0);
    QVERIFY(w.ui->menu_home_Button->isEnabled());
    QVERIFY(w.ui->pushButton_clock_source_master_1->isEnabled());
    QVERIFY(!w.RCM_port.isOpen());
    QVERIFY(w.SG_port.isOpen());
    const QString log = settingsLog(w);
    if (mode == 2) {
        QVERIFY(!w.tcpServer->isListening());
        const int stopped = log.indexOf(">\tTCP Server has stopped listening for connections.");
        QVERIFY(stopped >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            settingsLog(w).indexOf(">\tClient [127.0.0.1] has been disconnected.") > stopped, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, waitMs);
        // Only the served client is closed; an earlier one stays connected.
        QTest::qWait(200);
        QCOMPARE(earlier->state(), QAbstractSocket::ConnectedState);
    } else {
        QVERIFY(log.contains(">\tUSB connection closed."));
    }
    const bool reset = sw.loggedRequests().contains("$RST,1\\n");
    QCOMPARE(reset, resetOnLeaving);
    QCOMPARE(log.contains(">\tSystem has been reset to defaults."), resetOnLeaving);
    QCOMPARE(
        log.contains(">\tWarning: Reset is disabled. Settings remain unchanged.\n\tGUI does not accurately "
                     "reflect the state of the SG Board!"),
        !resetOnLeaving);
    if (!resetOnLeaving) {
        // Without the reset only the RF state is read back, and the RF button shows it.
        QCOMPARE(sent, QStringList{"$ECG,1"});
        QCOMPARE(w.settings.RF_enabled, rfOnLeft);
        QCOMPARE(w.ui->pushButton_RF_enable_1->isChecked(), rfOnLeft);
        QCOMPARE(w.ui->pushButton_RF_enable_1->text(), QString(rfOnLeft ? "RF is ON" : "RF is OFF"));
    }
    // The safe reset restarts the continuous readings; without it they run only for RF left on.
    QCOMPARE(w.readings_timer->isActive(), resetOnLeaving || rfOnLeft);

    // The board answers the window itself again.
    w.ECG_parser(true);
    QVERIFY(sw.loggedRequests().last().startsWith("$ECG,1"));

    // The window goes while an earlier client is still connected; its closing must not reach the window.
    sw.destroyWindow();
}

// A client switches RF on and sends a burst of requests, reading the replies as they come; the operator
// leaves while the (slow) board still works through the burst. The replies still to come are not taken
// for the reset's: every request of the reset and restore gets its own reply, so the firmware reads
// right, no box opens, and RF ends off.
void RemoteModeTest::leavingWhileTheBoardWorksThroughABurst()
{
    constexpr int burst = 60;
    constexpr int boardLatencyMs = 50; // the burst keeps the board busy for about 3 s
    ConsoleCapture console;
    SimWindow sw;
    QVERIFY(sw.start("remote_command_mode = 2\n"));
    MainWindow &w = *sw.window;
    QCOMPARE(w.remote_command_mode, 2);
    auto client = connectClient(w);
    QVERIFY(client);
    client->write("$ECS,1,1\n");
    QCOMPARE(collectUntil([&] { return client->readAll(); }, "\r\n", waitMs), QByteArray("$ECS,1,OK\r\n"));

    QVERIFY(sw.control(QString("latency %1").arg(boardLatencyMs)));
    client->write(identityRequest.repeated(burst));
    const QByteArray some =
        collectUntil([&] { return client->readAll(); }, identityReply.repeated(5), waitMs);
    QVERIFY2(some.startsWith(identityReply.repeated(5)), some.constData());

    QFile config(QCoreApplication::applicationDirPath() + "/config.txt");
    QVERIFY(config.open(QIODevice::Append));
    config.write("reset_on_startup = 1\n");
    config.close();
    delete w.config;
    w.config = new ConfigHandler(config.fileName());
    const int before = sw.requestCount();
    sw.boxes.clear();

    w.ui->pushButton_remote_command_OFF_1->click();

    QVERIFY(console.contains("Board quiet after remote command mode"));
    QVERIFY2(sw.boxes.boxes.isEmpty(),
             qPrintable(sw.boxes.boxes.value(0).title + ": " + sw.boxes.boxes.value(0).text));
    // sgsim's firmware 1.6.4.0, read from the reset's own "$VER" reply.
    QCOMPARE(QVector<int>(w.firmware_version_actual, w.firmware_version_actual + 4),
             (QVector<int>{1, 6, 4, 0}));
    const QStringList sent = sw.requestsSince(before);
    QVERIFY2(sent.contains("$RST,1"), qPrintable(sent.join(" ")));
    QCOMPARE(sent.filter(QRegularExpression("^\\$ECS,1,")).last(), QString("$ECS,1,0"));
    QVERIFY(!w.settings.RF_enabled);
}

void RemoteModeTest::failedEntryFallsBackToOff_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("occupyPort");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("USB port missing") << "remote_command_mode = 1\ninput_port = /nonexistent/remote-tty\n"
                                      << false << ">\tError - unable to open the USB connection:\n\t";
    QTest::newRow("TCP port taken") << "remote_command_mode = 2\n"
                                    << true << ">\tError - unable to start tcpServer:\n\t";
}

void RemoteModeTest::failedEntryFallsBackToOff()
{
    QFETCH(QString, config);
    QFETCH(bool, occupyPort);
    QFETCH(QString, logLine);

    QTcpServer occupant;
    if (occupyPort)
        QVERIFY(occupant.listen(QHostAddress::Any, remotePort));
    ConsoleCapture console;
    SimWindow sw;
    QVERIFY(sw.start("continuous_readings_enabled = 0\n" + config));
    MainWindow &w = *sw.window;

    QCOMPARE(w.remote_command_mode, 0);
    QVERIFY2(settingsLog(w).contains(logLine), qPrintable(settingsLog(w)));
    // The failure path starts the readings even though continuous readings are off.
    QVERIFY(w.readings_timer->isActive());
    QVERIFY(w.ui->menu_home_Button->isEnabled());
    QVERIFY(!w.RCM_port.isOpen());
    // The server's error text, bare, after the line's own text.
    if (occupyPort)
        QVERIFY2(console.contains("Error: Unable to start tcpServer: The bound address is already in use"),
                 qPrintable(console.lines().join(" | ")));
}

void RemoteModeTest::unsupportedModeIgnoresConfiguredMode()
{
    SimWindow sw;
    QVERIFY(sw.start("support_RCM_mode = 0\nremote_command_mode = 2\n"));
    QCOMPARE(sw.window->remote_command_mode, 0);
    QVERIFY(!sw.window->tcpServer->isListening());
    QVERIFY(!settingsLog(*sw.window).contains(listeningLine));
    QCOMPARE(sw.window->ui->stackedWidget_3->currentWidget(), sw.window->ui->Main_page);
}

void RemoteModeTest::usbEntryWithBoardPortClosedLeavesRemotePortFree()
{
    PseudoTerminal remote;
    QVERIFY(remote.isOpen());
    SimWindow sw;
    QVERIFY(sw.start("input_port = " + remote.slavePath() + "\n"));
    MainWindow &w = *sw.window;

    w.SG_port.close();
    w.ui->pushButton_remote_command_USB_1->click();
    // Reopened before the readings the failure path started can reach the board port.
    QVERIFY(w.SG_port.open(QIODevice::ReadWrite));
    w.readings_timer->stop();
    QCOMPARE(w.remote_command_mode, 0);
    QVERIFY(settingsLog(w).contains(">\tError - unable to open the USB connection:\n\t"));
    QVERIFY(!w.RCM_port.isOpen());

    // The remote port was released, so the next attempt succeeds.
    w.ui->pushButton_remote_command_USB_1->click();
    QCOMPARE(w.remote_command_mode, 1);
    QVERIFY(w.RCM_port.isOpen());
}

void RemoteModeTest::clientCyclesKeepOneBoardConnectionAndNoSocketPileUp()
{
    constexpr int cycles = 200;
    SimWindow sw;
    QVERIFY(sw.start("remote_command_mode = 2\n"));
    MainWindow &w = *sw.window;

    // Settle the first client, so the counts below compare like with like.
    {
        auto client = connectClient(w);
        QVERIFY(client);
        client->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(w.tcpSocket->state(), QAbstractSocket::UnconnectedState, waitMs);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int descriptorsBefore = openDescriptors();

    for (int i = 0; i < cycles; ++i) {
        auto client = connectClient(w);
        QVERIFY2(client, qPrintable(QString("cycle %1").arg(i)));
        client->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(w.tcpSocket->state(), QAbstractSocket::UnconnectedState, waitMs);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Sockets no longer served are released: at most the last client and the one being replaced remain.
    QVERIFY2(w.findChildren<QTcpSocket *>().size() <= 2,
             qPrintable(QString::number(w.findChildren<QTcpSocket *>().size())));
    QVERIFY2(openDescriptors() <= descriptorsBefore + 2,
             qPrintable(QString("%1 -> %2").arg(descriptorsBefore).arg(openDescriptors())));

    // One board-port connection: each board chunk is read and passed on once, never again as an empty
    // read by a surplus copy of the connection.
    auto client = connectClient(w);
    QVERIFY(client);
    ConsoleCapture console;
    client->write(identityRequest);
    QCOMPARE(collectUntil([&] { return client->readAll(); }, "\r\n", waitMs), identityReply);
    QTest::qWait(200);
    const QString tag = "outputRX: ";
    int returns = 0;
    for (const QString &line : console.lines()) {
        if (!line.startsWith(tag))
            continue;
        ++returns;
        QString payload = line.mid(tag.size());
        if (payload.endsWith('\n'))
            payload.chop(1);
        QVERIFY2(!payload.isEmpty(),
                 "a board read found nothing: a surplus copy of the board-port connection");
    }
    QVERIFY(returns > 0);
}

// The power menu's Yes is a stop for the board write gate from the tap on: leaving remote mode then
// neither resets nor restores the board (whose restore would switch RF on again, target_RF_enable = 1),
// RF is confirmed off and the program ends with status 0. A request written to the board port after
// that tap by a path that asks no gate of its own (the port's plain write) is refused by the port.
void RemoteModeTest::powerMenuExitLeavesRemoteModeFirst()
{
    SimWindow sw;
    QVERIFY(sw.start("remote_command_mode = 2\nreset_on_startup = 1\nmenu_power_enabled = 1\n"
                     "target_RF_enable = 1\n"));
    MainWindow &w = *sw.window;
    auto client = connectClient(w);
    QVERIFY(client);
    w.ui->pushButton_exit_program_1->click();
    const int before = sw.loggedRequests().size();

    struct Ended
    {
        int status;
    };
    const QByteArray foreign = "$PWRDS,1,3\n";
    ConsoleCapture console;
    setTerminateHandler([&w, &foreign](int status) {
        w.SG_port.write(foreign);
        w.SG_port.waitForBytesWritten(100);
        throw Ended{status};
    });
    int status = -2;
    try {
        w.on_Exit_Yes_button_clicked();
    } catch (const Ended &ended) {
        status = ended.status;
    }
    setTerminateHandler(nullptr);

    QCOMPARE(status, 0);
    QCOMPARE(w.remote_command_mode, 0);
    QVERIFY(!w.tcpServer->isListening());
    QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, waitMs);
    QTest::qWait(200);
    // Only RF off and its read-back from the tap on; RF confirmed off.
    const QStringList sent = sw.loggedRequests().mid(before);
    for (const QString &request : sent)
        QVERIFY2(request == "$ECG,1\\n" || request == "$ECS,1,0\\n", qPrintable(sent.join(" ")));
    QVERIFY2(!sent.isEmpty() && sent.last() == "$ECG,1\\n", qPrintable(sent.join(" ")));
    QVERIFY(!w.settings.RF_enabled);
    QVERIFY(console.contains("Not sent, the program is stopping: $PWRDS,1,3"));
}

QTEST_MAIN(RemoteModeTest)
#include "tst_remote_mode.moc"
