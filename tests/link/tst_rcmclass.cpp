// The remote-port class RCM_Class against a scripted pseudo-terminal peer: its single 500 ms reply
// round with its retry lines, unframed text, and the response signal.
#include "consolecapture.h"
#include "fakeboard.h"
#include "pseudoterminal.h"
#include "rcm_class.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

// Each slot builds its own RCM_Class against a pseudo-terminal peer, either a bare PseudoTerminal
// or a FakeBoard with replies set per command. It calls Setup, usually Enable, and clears a
// ConsoleCapture just before the call under test, so only that call's console lines are compared.
// Anything that arrives through the event loop is awaited with QTRY_COMPARE or a wait. The
// data-driven slot pairs each reply script with the expected text and with whether the retry lines
// should appear.
class RcmClassTests : public QObject
{
    Q_OBJECT

private slots:
    // Setup alone configures 115200 baud, 8N1, no flow control and leaves the port closed.
    void setupKeepsAnUnlimitedReadBuffer()
    {
        RCM_Class remote;
        remote.Setup(QStringLiteral("ttyRFC-none"));
        QCOMPARE(remote.rcm_port->portName(), QStringLiteral("ttyRFC-none"));
        QCOMPARE(remote.rcm_port->baudRate(), 115200);
        QCOMPARE(remote.rcm_port->dataBits(), QSerialPort::Data8);
        QCOMPARE(remote.rcm_port->parity(), QSerialPort::NoParity);
        QCOMPARE(remote.rcm_port->stopBits(), QSerialPort::OneStop);
        QCOMPARE(remote.rcm_port->flowControl(), QSerialPort::NoFlowControl);
        // A read buffer size of 0 means QSerialPort never limits how much it buffers.
        QCOMPARE(remote.rcm_port->readBufferSize(), qint64(0));
        QVERIFY(!remote.rcm_port->isOpen());
    }

    void enableOpensOrReportsTheError()
    {
        PseudoTerminal peer;
        RCM_Class remote;
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        remote.Setup(QStringLiteral("/nonexistent/ttyRFC-rcmclass"));
        // An unopenable path makes Enable return false and print one line; the length check only
        // proves some error text follows the prefix.
        QVERIFY(!remote.Enable());
        QCOMPARE(capture.lines().size(), 1);
        QVERIFY(capture.lines().first().startsWith(QStringLiteral("RCM Port -> ")));
        QVERIFY(capture.lines().first().size() > QStringLiteral("RCM Port -> ").size());

        capture.clear();
        remote.Setup(peer.slavePath());
        QVERIFY(remote.Enable());
        // A second Enable closes and reopens without a line of its own for the close.
        QVERIFY(remote.Enable());
        QVERIFY(remote.rcm_port->isOpen());
        QCOMPARE(capture.lines(),
                 (QStringList{"RCM Port -> Connection Established", "RCM Port -> Connection Established"}));

        capture.clear();
        remote.Disable();
        QVERIFY(!remote.rcm_port->isOpen());
        // The close line is built from portName(), not from the path given to Setup.
        QCOMPARE(capture.lines(), QStringList{remote.rcm_port->portName() + " closed"});
    }

    void writeReadTakesOneRoundOf500Ms_data()
    {
        QTest::addColumn<QList<FakeBoard::Piece>>("pieces");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("partial");

        // A reply 50 ms in, well inside the 500 ms round, comes back whole with no console output.
        QTest::newRow("reply line within the round")
            << QList<FakeBoard::Piece>{{50, "$ECG,1,1\r\n"}} << "$ECG,1,1\r\n"
            << false;
        // The rest of the line is scheduled at 700, past the 500 ms round, so only the first six
        // characters return and the retry lines appear.
        QTest::newRow("part of a line is returned after one round")
            << QList<FakeBoard::Piece>{{0, "$ECG,1"}, {700, ",1\r\n"}} << "$ECG,1" << true;
        // With no script the silent board sends nothing, so the round yields an empty string and
        // still logs the retry lines.
        QTest::newRow("no reply gives an empty text") << QList<FakeBoard::Piece>{} << "" << true;
    }

    void writeReadTakesOneRoundOf500Ms()
    {
        QFETCH(QList<FakeBoard::Piece>, pieces);
        QFETCH(QString, result);
        QFETCH(bool, partial);

        FakeBoard peer(FakeBoard::Unscripted::Silent);
        peer.setReply("ECG", pieces);
        RCM_Class remote;
        remote.Setup(peer.slavePath());
        QVERIFY(remote.Enable());

        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(remote.WriteRead(QStringLiteral("$ECG,1")), result);
        // Under 700 ms proves WriteRead gives up after one round instead of waiting for the late
        // piece.
        QVERIFY(clock.elapsed() < 700);
        // The request goes out once, with CRLF appended to the given text.
        QTRY_COMPARE(peer.requestLines(), QList<QByteArray>{"$ECG,1\r\n"});

        QCOMPARE(consoleLinesContaining(QStringLiteral("writeRead - Partial capture: ")), partial ? 1 : 0);
        QCOMPARE(capture.lines().contains(QStringLiteral("writeRead - Retry: 1 / 1")), partial);
        QCOMPARE(consoleLinesContaining(QStringLiteral("QSerialPort::")), partial ? 1 : 0);
        // A partial round logs exactly three lines: the partial capture, the retry count and one
        // QSerialPort error line.
        if (partial)
            QCOMPARE(capture.lines().size(), 3);
        else
            QVERIFY(capture.lines().isEmpty());
    }

    void stalePendingInputIsDrainedBeforeTheRequest()
    {
        FakeBoard peer(FakeBoard::Unscripted::Silent);
        peer.setReply("ECG", "$ECG,1,0\r\n");
        RCM_Class remote;
        remote.Setup(peer.slavePath());
        QVERIFY(remote.Enable());
        // The four bytes sit unread in the port before any request is made.
        peer.write("junk");
        // Waiting for all four bytes ensures WriteRead must drain them itself.
        QTRY_COMPARE(remote.rcm_port->bytesAvailable(), qint64(4));

        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        QCOMPARE(remote.WriteRead(QStringLiteral("$ECG,1")), QStringLiteral("$ECG,1,0\r\n"));
        // The drained bytes are logged under BUFFER JUNK and kept out of the returned reply.
        QVERIFY(capture.lines().contains(QStringLiteral("BUFFER JUNK: junk")));
    }

    void closedPortSendsNothingAndReadsEmpty()
    {
        FakeBoard peer(FakeBoard::Unscripted::Silent);
        RCM_Class remote;
        // Without Enable the port stays closed for every call below.
        remote.Setup(peer.slavePath());
        QSignalSpy responses(&remote, &RCM_Class::signal_RCM_response);
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        QCOMPARE(remote.WriteRead(QStringLiteral("$ECG,1")), QString());
        remote.serialWrite(QStringLiteral("$ECG,1"));
        remote.RCM_Write(QStringLiteral("$ECG,1\n"));
        QCOMPARE(remote.RCM_Read(), QString());
        QCOMPARE(remote.serialRead(), QString());
        remote.RCM_Read2();

        // Only RCM_Read2 emits the response signal, here with empty text.
        QCOMPARE(responses.count(), 1);
        QCOMPARE(responses.first().first().toString(), QString());
        // Three RX lines appear, one per read call, each holding an empty text plus the trailing
        // newline.
        QCOMPARE(capture.lines(), (QStringList{"RX:\t\n", "RX:\t\n", "RX:\t\n"}));
        // The 100 ms pause gives any stray write time to reach the peer before the check.
        QTest::qWait(100);
        QVERIFY(peer.requestLines().isEmpty());
    }

    void textPassesUnframedBothWays()
    {
        PseudoTerminal peer;
        RCM_Class remote;
        remote.Setup(peer.slavePath());
        QVERIFY(remote.Enable());
        QSignalSpy responses(&remote, &RCM_Class::signal_RCM_response);
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        remote.RCM_Write(QStringLiteral("$FCS,1,2450"));
        // RCM_Write sends the text exactly as given, with no line ending added.
        QCOMPARE(peer.readFor(200), QByteArray("$FCS,1,2450"));
        QVERIFY(capture.lines().contains(QStringLiteral("TX:\t$FCS,1,2450")));

        peer.write("$FCS,1,OK\r\n");
        // 11 bytes is the 9-character reply plus CR and LF.
        QTRY_COMPARE(remote.rcm_port->bytesAvailable(), qint64(11));
        remote.RCM_Read2();
        QCOMPARE(responses.count(), 1);
        QCOMPARE(responses.first().first().toString(), QStringLiteral("$FCS,1,OK\r\n"));
        // The RX log line appends its own newline after the reply.
        QVERIFY(capture.lines().contains(QStringLiteral("RX:\t$FCS,1,OK\r\n\n")));
    }

    void serialReadFlagsMoreThanOneLine()
    {
        PseudoTerminal peer;
        RCM_Class remote;
        remote.Setup(peer.slavePath());
        QVERIFY(remote.Enable());
        peer.write("$A,1,OK\r\n$B,1,OK\r\n");
        // 18 bytes is two 9-byte lines, both pending at once.
        QTRY_COMPARE(remote.rcm_port->bytesAvailable(), qint64(18));
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        // serialRead returns both lines together and logs the fill-up warning before its RX line.
        QCOMPARE(remote.serialRead(), QStringLiteral("$A,1,OK\r\n$B,1,OK\r\n"));
        QCOMPARE(capture.lines(), (QStringList{"buffer fill-up detected", "RX:\t$A,1,OK\r\n$B,1,OK\r\n\n"}));
    }
};

QTEST_MAIN(RcmClassTests)
#include "tst_rcmclass.moc"
