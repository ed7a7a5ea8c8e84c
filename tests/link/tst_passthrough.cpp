// Remote pass-through: text from a remote side (a pseudo-terminal serial port or a loopback TCP
// socket) reaches the board port unframed, the board's output comes back byte for byte, and a board
// port in trouble is reopened (or found again) before the text is written.
#include "sweep_passthrough.h"
#include "transport.h"
#include "tst_link2_pty.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// The remote controller's side of remote command mode, as the test drives it: the device the
// program reads (remoteDevice) and the far end the test writes to and reads from.
class RemoteSide
{
public:
    virtual ~RemoteSide() = default;
    virtual QIODevice &device() = 0;
    virtual void send(const QByteArray &bytes) = 0;
    virtual QByteArray receiveUntil(const QByteArray &needle, int timeoutMs) = 0;
};

class PtyRemote : public RemoteSide
{
public:
    PtyRemote()
    {
        serial_Setup(port, peer.slavePath());
        port.open(QIODevice::ReadWrite);
    }
    QIODevice &device() override { return port; }
    void send(const QByteArray &bytes) override { peer.write(bytes); }
    QByteArray receiveUntil(const QByteArray &needle, int timeoutMs) override
    {
        return peer.readUntil(needle, timeoutMs);
    }

private:
    PtyPeer peer;
    QSerialPort port;
};

class TcpRemote : public RemoteSide
{
public:
    TcpRemote()
    {
        server.listen(QHostAddress::LocalHost, 0);
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        client.waitForConnected(5000);
        server.waitForNewConnection(5000);
        accepted = server.nextPendingConnection();
    }
    QIODevice &device() override { return *accepted; }
    void send(const QByteArray &bytes) override
    {
        client.write(bytes);
        client.flush();
    }
    QByteArray receiveUntil(const QByteArray &needle, int timeoutMs) override
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!received.contains(needle) && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            client.waitForReadyRead(5);
            received += client.readAll();
        }
        const QByteArray collected = received;
        received.clear();
        return collected;
    }
    bool ready() const { return accepted != nullptr; }

private:
    QTcpServer server;
    QTcpSocket client;
    QTcpSocket *accepted = nullptr;
    QByteArray received;
};

std::unique_ptr<RemoteSide> makeRemote(const QString &kind)
{
    if (kind == QLatin1String("tcp"))
        return std::make_unique<TcpRemote>();
    return std::make_unique<PtyRemote>();
}

// Wires both directions the way remote command mode does: each readyRead passes what is readable.
void connectPassThrough(QIODevice &remote, QSerialPort &board, QObject &context)
{
    QObject::connect(&remote, &QIODevice::readyRead, &context, [&] { serial_RCM_Transmit(remote, board); });
    QObject::connect(&board, &QIODevice::readyRead, &context, [&] { serial_RCM_Receive(remote, board); });
}

} // namespace

class PassThroughTests : public QObject
{
    Q_OBJECT

    static void remoteKinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pseudo-terminal") << "pty";
        QTest::newRow("tcp") << "tcp";
    }

private slots:
    void nulCharactersPassBothWays_data() { remoteKinds(); }
    void nulCharactersPassBothWays()
    {
        QFETCH(QString, kind);
        std::unique_ptr<RemoteSide> remote = makeRemote(kind);
        PtyPeer board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        connectPassThrough(remote->device(), boardPort, context);

        const QByteArray request("$FCS,1,\0002450\n", 13);
        remote->send(request);
        QCOMPARE(board.readUntil("\n", 3000), request);

        const QByteArray reply("$FCS,1,\000OK\r\n", 12);
        board.write(reply);
        QCOMPARE(remote->receiveUntil("\r\n", 3000), reply);
    }

    void boardPortReportingAnErrorIsReopenedBeforeTheWrite()
    {
        PtyRemote remote;
        PtyPeer board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        connectPassThrough(remote.device(), boardPort, context);

        // A pseudo-terminal has no modem lines, so this leaves the port reporting an error.
        boardPort.setDataTerminalReady(true);
        QCOMPARE(boardPort.error(), QSerialPort::UnsupportedOperationError);

        ConsoleCapture capture;
        remote.send("$ECG,1\n");
        QCOMPARE(board.readUntil("\n", 3000), QByteArray("$ECG,1\n"));
        QVERIFY(boardPort.isOpen());
        QCOMPARE(boardPort.error(), QSerialPort::NoError);
        QVERIFY2(capture.count(QStringLiteral("QSerialPort::UnsupportedOperationError")) == 1,
                 qPrintable(capture.lines().join("\n")));
    }

    void boardThatIsGoneLeavesThePortClosedAndQuiet()
    {
        PtyRemote remote;
        auto board = std::make_unique<PtyPeer>();
        const QString boardPath = board->slavePath();
        writeConfig(QStringLiteral("HALQ_port_1 = %1\n").arg(boardPath));
        QSerialPort boardPort;
        serial_Setup(boardPort, boardPath);
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        connectPassThrough(remote.device(), boardPort, context);
        QSignalSpy portErrors(&boardPort, &QSerialPort::errorOccurred);

        board->hangUp();
        // The vanished device makes the open port report read errors over and over.
        QTRY_VERIFY(portErrors.count() > 10);

        ConsoleCapture capture;
        remote.send("$ECG,1\n");
        QTRY_VERIFY(capture.contains(QStringLiteral("inputRX: $ECG,1\n")));
        QVERIFY(!boardPort.isOpen());
        QVERIFY(capture.contains(QStringLiteral("Could not detect device on port")));
        QVERIFY(capture.contains(QStringLiteral("remote text not passed on")));

        // Closed, the port stops reporting: nothing is left spinning on the dead device.
        portErrors.clear();
        QTest::qWait(300);
        QCOMPARE(portErrors.count(), 0);
    }
};

QTEST_MAIN(PassThroughTests)
#include "tst_passthrough.moc"
