// The object-style link Serial against a scripted pseudo-terminal board: its own line end, its read
// loop without short waits, no loss handling, its console lines, sweeps and pass-through.
#include "consolecapture.h"
#include "fakeboard.h"
#include "pseudoterminal.h"
#include "serial_link.h"
#include "transport.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

// Each test drives one Serial against either a bare pseudo-terminal (PseudoTerminal) or a
// FakeBoard that answers with timed pieces. A ConsoleCapture records what the link prints.
class SerialLinkTests : public QObject
{
    Q_OBJECT

private slots:
    // When "line" holds %1, the port name is filled in. The port name is only known after setup.
    void openReportsTheOutcomeWithTheChannelPrefix_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("line");

        // A missing device reports the QSerialPort error name in the console line, with the
        // channel in the prefix.
        QTest::newRow("missing device, channel 2")
            << false << "2" << false << "Subsystem[ 2 ]: Serial -> QSerialPort::DeviceNotFoundError : ";
        QTest::newRow("device present")
            << true << "1" << true << "Subsystem[ 1 ]: Serial -> %1 Connection Established";
        // A channel that is not a number is shown as 0 in the prefix, while the port still opens.
        QTest::newRow("channel that is not a number shows 0")
            << true << "x" << true << "Subsystem[ 0 ]: Serial -> %1 Connection Established";
    }

    void openReportsTheOutcomeWithTheChannelPrefix()
    {
        QFETCH(bool, exists);
        QFETCH(QString, channel);
        QFETCH(bool, opened);
        QFETCH(QString, line);

        PseudoTerminal board;
        // This path does not exist, so open fails with DeviceNotFoundError.
        const QString device = exists ? board.slavePath() : QStringLiteral("/nonexistent/ttyRFC-seriallink");
        Serial link;
        link.setup(device, channel);
        ConsoleCapture capture;
        // Clearing after setup keeps the check to lines that open prints.
        capture.clear(); // the capture keeps lines of earlier tests
        QCOMPARE(link.open(), opened);
        QCOMPARE(link.serial->isOpen(), opened);
        const QString expected = line.contains("%1") ? line.arg(link.serial->portName()) : line;
        QVERIFY2(consoleLinesContaining(expected) > 0, qPrintable(capture.lines().join("\n")));
    }

    // Setup gives 115200 baud both ways, 8N1 with no flow control and a 63-byte read buffer. It
    // does not open the port.
    void setupGivesTheBoardLineSettingsWithoutOpening()
    {
        Serial link;
        link.setup(QStringLiteral("/dev/ttyRFC-none"), QStringLiteral("3"));
        QCOMPARE(link.intrasys_number, QStringLiteral("3"));
        QCOMPARE(link.serial->portName(), QStringLiteral("ttyRFC-none"));
        QCOMPARE(link.serial->baudRate(QSerialPort::Input), 115200);
        QCOMPARE(link.serial->baudRate(QSerialPort::Output), 115200);
        QCOMPARE(link.serial->dataBits(), QSerialPort::Data8);
        QCOMPARE(link.serial->parity(), QSerialPort::NoParity);
        QCOMPARE(link.serial->stopBits(), QSerialPort::OneStop);
        QCOMPARE(link.serial->flowControl(), QSerialPort::NoFlowControl);
        // This 63-byte buffer is why the 150-character reply row below is read in several chunks.
        QCOMPARE(link.serial->readBufferSize(), qint64(63));
        QVERIFY(!link.serial->isOpen());
    }

    // A second open first prints that the port is closed and then reconnects, giving exactly two
    // console lines.
    void openOfAnOpenLinkClosesItFirst()
    {
        PseudoTerminal board;
        Serial link;
        link.setup(board.slavePath(), QStringLiteral("1"));
        QVERIFY(link.open());
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        QVERIFY(link.open());
        const QStringList lines = capture.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0),
                 QStringLiteral("Subsystem[ 1 ]: Serial -> %1 closed").arg(link.serial->portName()));
        QVERIFY(lines.at(1).endsWith(QStringLiteral("Connection Established")));
    }

    // Each piece is (delay in ms, bytes) as FakeBoard sends it. minMs is the least time writeRead
    // may take, and it must also finish within 900 ms more.
    void writeReadReturnsWhatArrivedWithoutLossHandling_data()
    {
        QTest::addColumn<QList<FakeBoard::Piece>>("pieces");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("minMs");

        // 157 bytes in all, well past the 63-byte read buffer.
        const QByteArray longLine = "$FCG,1," + QByteArray(150, '7') + "\r\n";
        QTest::newRow("whole line in the first chunk")
            << QList<FakeBoard::Piece>{{0, "$FCG,1,2450.000000\r\n"}} << "$FCG,1,2450.000000\r\n"
            << 0;
        // With nothing sent back, writeRead returns an empty text after about 1 s.
        QTest::newRow("no reply gives an empty text after the first wait")
            << QList<FakeBoard::Piece>{} << "" << 1000;
        // Only the first piece comes back. The rest arrives 300 ms later, and writeRead does not
        // wait for it.
        QTest::newRow("short first piece: no round waits for the rest")
            << QList<FakeBoard::Piece>{{0, "$FCG,1,24"}, {300, "50.0\r\n"}} << "$FCG,1,24" << 0;
        QTest::newRow("reply longer than the read buffer is read chunk by chunk")
            << QList<FakeBoard::Piece>{{0, longLine}} << QString::fromLatin1(longLine) << 0;
        // writeRead does not cut at the first CR LF: the following "$X" is kept.
        QTest::newRow("text after the line in the same chunk is kept")
            << QList<FakeBoard::Piece>{{0, "$FCG,1,1.0\r\n$X"}} << "$FCG,1,1.0\r\n$X" << 0;
    }

    void writeReadReturnsWhatArrivedWithoutLossHandling()
    {
        QFETCH(QList<FakeBoard::Piece>, pieces);
        QFETCH(QString, result);
        QFETCH(int, minMs);

        FakeBoard board(FakeBoard::Unscripted::Silent);
        board.setReply("FCG", pieces);
        Serial link;
        link.setup(board.slavePath(), QStringLiteral("1"));
        QVERIFY(link.open());

        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        QElapsedTimer clock;
        clock.start();
        // The link appends CR LF to "$FCG,1", as the request line seen by the board shows.
        QCOMPARE(link.writeRead(QStringLiteral("$FCG,1"), true), result);
        QVERIFY(clock.elapsed() >= minMs);
        QVERIFY(clock.elapsed() < minMs + 900);
        QTRY_COMPARE(board.requestLines(), QList<QByteArray>{"$FCG,1\r\n"});
        // writeRead prints no console lines in this mode.
        QVERIFY2(capture.lines().isEmpty(), qPrintable(capture.lines().join("\n")));
    }

    // The port is set up but never opened. Reads and writes then do nothing on the wire.
    void closedLinkWritesNothing()
    {
        FakeBoard board(FakeBoard::Unscripted::Silent);
        Serial link;
        link.setup(board.slavePath(), QStringLiteral("1"));
        QCOMPARE(link.writeRead(QStringLiteral("$FCG,1"), true), QString());
        link.RCM_Write(QStringLiteral("abc"));
        link.serialWrite(QStringLiteral("$ECG,1"));
        // The wait lets any bytes that were written reach the board before the check.
        QTest::qWait(100);
        QVERIFY(board.requestLines().isEmpty());
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        QCOMPARE(link.RCM_Read(), QString());
        // RCM_Read still prints an RX line, here with empty text.
        QCOMPARE(capture.lines(), QStringList{"RX:\t\n"});
    }

    void serialReadFlagsMoreThanOneLine_data()
    {
        QTest::addColumn<QByteArray>("pending");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("one line") << QByteArray("$A,1,OK\r\n") << false;
        QTest::newRow("two lines") << QByteArray("$A,1,OK\r\n$B,1,OK\r\n") << true;
    }

    void serialReadFlagsMoreThanOneLine()
    {
        QFETCH(QByteArray, pending);
        QFETCH(bool, flagged);
        PseudoTerminal board;
        Serial link;
        link.setup(board.slavePath(), QStringLiteral("1"));
        QVERIFY(link.open());
        board.write(pending);
        // Waiting until every byte is pending lets serialRead see both lines in one read.
        QTRY_COMPARE(link.serial->bytesAvailable(), qint64(pending.size()));
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        QCOMPARE(link.serialRead(), QString::fromLatin1(pending));
        // Only a read holding more than one line prints the fill-up warning.
        QCOMPARE(consoleLinesContaining(QStringLiteral("buffer fill-up detected")) > 0, flagged);
    }

    void sweepsSendFiveDecimalsAndStopAtTheirEnd_data()
    {
        QTest::addColumn<bool>("dbm");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QList<FakeBoard::Piece>>("pieces");
        QTest::addColumn<QString>("result");

        // The numbers are sent with five decimals and a fixed trailing 0, and end with a bare
        // "\n", not CR LF.
        const QByteArray dbmRequest = "$SWPD,1,2400.00000,2500.00000,5.00000,0.00000,0\n";
        const QByteArray wattRequest = "$SWP,1,2400.00000,2500.00000,50.00000,1.50000,0\n";
        // The OK line is split over chunks. The text is all chunks joined, up to the one that
        // finishes the OK line.
        QTest::newRow("dBm sweep ends on its OK line")
            << true << dbmRequest
            << QList<FakeBoard::Piece>{{0, "$SWPD,1,2400.000000,40.0,10.0\r\n"},
                                       {50, "$SWPD,1,2450.000000,40.0,"},
                                       {50, "12.0\r\n$SWPD,1,O"},
                                       {50, "K\r\n"}}
            << "$SWPD,1,2400.000000,40.0,10.0\r\n$SWPD,1,2450.000000,40.0,12.0\r\n$SWPD,1,OK\r\n";
        QTest::newRow("dBm sweep stops at the chunk holding ERR")
            << true << dbmRequest << QList<FakeBoard::Piece>{{0, "$SWPD,1,ERR\r\n"}, {200, "$SWPD,1,OK\r\n"}}
            << "$SWPD,1,ERR\r\n";
        // A watt sweep is sent as $SWP, yet it is ended by a "$SWPD,…,OK" reply.
        QTest::newRow("watt sweep also ends on a $SWPD OK reply")
            << false << wattRequest
            << QList<FakeBoard::Piece>{{0, "$SWPD,1,2400.000000,40.0,10.0\r\n"}, {50, "$SWPD,1,OK\r\n"}}
            << "$SWPD,1,2400.000000,40.0,10.0\r\n$SWPD,1,OK\r\n";
    }

    void sweepsSendFiveDecimalsAndStopAtTheirEnd()
    {
        QFETCH(bool, dbm);
        QFETCH(QByteArray, request);
        QFETCH(QList<FakeBoard::Piece>, pieces);
        QFETCH(QString, result);

        FakeBoard board(FakeBoard::Unscripted::Silent);
        board.setReply(dbm ? "SWPD" : "SWP", pieces);
        Serial link;
        link.setup(board.slavePath(), QStringLiteral("1"));
        QVERIFY(link.open());

        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        const QString text =
            dbm ? link.serial_runSweep_dbm(2400, 2500, 5, 0) : link.serial_runSweep_watt(2400, 2500, 50, 1.5);
        QCOMPARE(text, result);
        QTRY_COMPARE(board.requestLines(), QList<QByteArray>{request});
        // The request is printed after "TX:\t", and the whole result after "RX:\t" followed by a
        // newline.
        QVERIFY(consoleLinesContaining(QStringLiteral("TX:\t") + QString::fromLatin1(request)) > 0);
        QVERIFY(consoleLinesContaining(QStringLiteral("RX:\t") + result + QLatin1Char('\n')) > 0);
    }

    // Takes the full 30 s chunk wait: the link gives up with a console line and no box.
    void silentSweepEndsAfterTheChunkWait()
    {
        FakeBoard board(FakeBoard::Unscripted::Silent);
        Serial link;
        link.setup(board.slavePath(), QStringLiteral("1"));
        QVERIFY(link.open());
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(link.serial_runSweep_dbm(2400, 2500, 5, 0), QString());
        // A 100 ms allowance under 30 s covers timer granularity.
        QVERIFY(clock.elapsed() >= 29900);
        QVERIFY(consoleLinesContaining(QStringLiteral("Something went wrong with Sweep.")) > 0);
    }

    // RCM_Write sends the text exactly as given, with no line end added.
    void rcmTextPassesUnframed()
    {
        PseudoTerminal board;
        Serial link;
        link.setup(board.slavePath(), QStringLiteral("1"));
        QVERIFY(link.open());
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        link.RCM_Write(QStringLiteral("$ECG,1"));
        QCOMPARE(board.readFor(200), QByteArray("$ECG,1"));
        QVERIFY(consoleLinesContaining(QStringLiteral("TX:\t$ECG,1")) > 0);

        board.write("$ECG,1,1\r\n");
        // 10 is the length of "$ECG,1,1\r\n".
        QTRY_VERIFY(link.serial->bytesAvailable() == 10);
        QCOMPARE(link.RCM_Read(), QStringLiteral("$ECG,1,1\r\n"));
        QVERIFY(consoleLinesContaining(QStringLiteral("RX:\t$ECG,1,1\r\n\n")) > 0);
    }

    void transmitReopensTheBoardSideEveryTime()
    {
        // "remote" stands for the far end and "board" for the device; serial_Setup configures both
        // ports.
        PseudoTerminal remote;
        PseudoTerminal board;
        QSerialPort remotePort;
        QSerialPort boardPort;
        serial_Setup(remotePort, remote.slavePath());
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(remotePort.open(QIODevice::ReadWrite));
        QVERIFY(boardPort.open(QIODevice::ReadWrite));

        // Input waiting on a working board port is thrown away by the close.
        board.write("stale");
        // 5 bytes: "stale".
        QTRY_COMPARE(boardPort.bytesAvailable(), qint64(5));
        remote.write("$FCG,1\n");
        // 7 bytes: "$FCG,1\n".
        QTRY_COMPARE(remotePort.bytesAvailable(), qint64(7));

        Serial link;
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        // Transmit closes and reopens the board port, which throws away "stale", then copies the
        // remote input to the board and prints it as "inputRX: ".
        link.serial_RCM_Transmit(remotePort, boardPort);
        QVERIFY(boardPort.isOpen());
        QCOMPARE(boardPort.bytesAvailable(), qint64(0));
        QCOMPARE(board.readFor(200), QByteArray("$FCG,1\n"));
        QVERIFY(consoleLinesContaining(QStringLiteral("inputRX: $FCG,1\n\n")) > 0);

        board.write("$FCG,1,2450.000000\r\n");
        QTRY_COMPARE(boardPort.bytesAvailable(), qint64(20));
        // Receive copies the board's pending reply to the remote port and prints it as "outputRX:
        // ".
        link.serial_RCM_Receive(remotePort, boardPort);
        QCOMPARE(remote.readFor(200), QByteArray("$FCG,1,2450.000000\r\n"));
        QVERIFY(consoleLinesContaining(QStringLiteral("outputRX: $FCG,1,2450.000000\r\n\n")) > 0);
    }
};

QTEST_MAIN(SerialLinkTests)
#include "tst_seriallink.moc"
