// Sweep transfer against the board simulator: the whole many-line reply is collected, a closing
// ",OK\r\n" split over chunks is waited for, ",ERR" ends it at once, silence ends it after the
// 30 s chunk wait with the warning box, a stream without end at the transfer's overall bound, and
// the watt sweep ends on "$SWP,OK".
#include "commands.h"
#include "consolecapture.h"
#include "fakeboard.h"
#include "noticerecorder.h"
#include "simulator.h"
#include "sweep.h"
#include "transport.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// The configured point cap the sweeps here run under (the configuration's default).
constexpr double pointCap = 51;

// A board simulator with the board port open on it.
struct SweepBoard
{
    SimulatorProcess sim;
    QSerialPort port;

    bool start()
    {
        if (!sim.start())
            return false;
        serial_Setup(port, sim.linkPath());
        return port.open(QIODevice::ReadWrite);
    }
};

} // namespace

class SweepTests : public QObject
{
    Q_OBJECT

private slots:
    void dbmSweepSendsG6FieldsAndCollectsEveryLine_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("power");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("points");

        QTest::newRow("whole numbers")
            << 2400.0 << 2500.0 << 25.0 << 10.0 << QByteArray("$SWPD,1,2400,2500,25,10,0\n") << 5;
        QTest::newRow("six significant digits, negative power")
            << 2450.1234 << 2460.5 << 0.5 << -3.25 << QByteArray("$SWPD,1,2450.12,2460.5,0.5,-3.25,0\n")
            << 21;
    }

    void dbmSweepSendsG6FieldsAndCollectsEveryLine()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, step);
        QFETCH(double, power);
        QFETCH(QByteArray, request);
        QFETCH(int, points);

        SweepBoard board;
        QVERIFY(board.start());
        NoticeRecorder boxes;
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        const QString reply =
            serial_runSweep_dbm(board.port, QStringLiteral("1"), start, stop, step, power, pointCap);

        QCOMPARE(board.sim.requestLines(), QList<QByteArray>{request});
        QStringList lines = reply.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeLast(), QStringLiteral("$SWPD,1,OK"));
        QCOMPARE(lines.size(), points);
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("$SWPD,1,")), qPrintable(line));
        QVERIFY(boxes.notices.isEmpty());
        QVERIFY(capture.lines().contains(QStringLiteral("TX:\t") + QString::fromLatin1(request.chopped(1))));
        QVERIFY(capture.lines().contains(QStringLiteral("RX:\t") + reply + QLatin1Char('\n')));
    }

    // A value that is not a finite number never reaches the board: both sweeps return the refusal.
    void valueThatIsNotFiniteIsRefusedUnsent()
    {
        SweepBoard board;
        QVERIFY(board.start());
        NoticeRecorder boxes;
        const double nan = std::nan("");
        const double inf = std::numeric_limits<double>::infinity();
        QCOMPARE(serial_runSweep_dbm(board.port, QStringLiteral("1"), 2400, 2500, nan, 0, pointCap),
                 QStringLiteral("$SWPD,1") + NOT_SENT_TEXT);
        QCOMPARE(serial_runSweep_watt(board.port, QStringLiteral("1"), 2400, 2500, 50, -inf, pointCap),
                 QStringLiteral("$SWP,1") + NOT_SENT_TEXT);
        QTest::qWait(200);
        QVERIFY(board.sim.requestLines().isEmpty());
        QVERIFY(boxes.notices.isEmpty());
    }

    void closingOkSplitOverTwoChunksIsWaitedFor_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("rest");
        const QString lines =
            QStringLiteral("$SWPD,1,2400.000,10.00,-5.00\r\n$SWPD,1,2410.000,10.00,-6.00\r\n");
        QTest::newRow("split after ,O") << lines + "$SWPD,1,O"
                                        << "K\r\n";
        QTest::newRow("split before the line feed") << lines + "$SWPD,1,OK\r"
                                                    << "\n";
    }

    void closingOkSplitOverTwoChunksIsWaitedFor()
    {
        QFETCH(QString, first);
        QFETCH(QString, rest);
        const auto escaped = [](QString text) { return text.replace("\r", "\\r").replace("\n", "\\n"); };

        SweepBoard board;
        QVERIFY(board.start());
        QVERIFY(board.sim.command(QStringLiteral("reply SWPD ") + escaped(first)));
        NoticeRecorder boxes;
        // The rest of the closing line follows 400 ms later, while the sweep is waiting for it.
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            board.sim.command(QStringLiteral("junk ") + escaped(rest));
        });

        QElapsedTimer clock;
        clock.start();
        const QString reply =
            serial_runSweep_dbm(board.port, QStringLiteral("1"), 2400, 2410, 10, 10, pointCap);
        late.join();
        QCOMPARE(reply, first + rest);
        QVERIFY(clock.elapsed() >= 350);
        QVERIFY(boxes.notices.isEmpty());
    }

    // The reply's room is reserved from the request's band; a board that answers with more lines than
    // the band holds (or a band that runs backwards) still has its whole reply collected.
    void replyBeyondTheRequestedBandIsCollectedWhole_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::newRow("one point requested") << 2400.0 << 2400.0;
        QTest::newRow("band running backwards") << 2500.0 << 2400.0;
    }

    void replyBeyondTheRequestedBandIsCollectedWhole()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QString sent;
        for (int i = 0; i < 40; ++i)
            sent += QStringLiteral("$SWPD,1,%1.000,10.00,-%2.50\r\n").arg(2400 + i).arg(10 + i);
        sent += QStringLiteral("$SWPD,1,OK\r\n");
        const auto escaped = [](QString text) { return text.replace("\r", "\\r").replace("\n", "\\n"); };

        SweepBoard board;
        QVERIFY(board.start());
        QVERIFY(board.sim.command(QStringLiteral("reply SWPD ") + escaped(sent)));
        NoticeRecorder boxes;
        QCOMPARE(serial_runSweep_dbm(board.port, QStringLiteral("1"), start, stop, 1, 10, pointCap), sent);
        QVERIFY(boxes.notices.isEmpty());
    }

    void errorReplyEndsTheSweepWithoutABox()
    {
        SweepBoard board;
        QVERIFY(board.start());
        QVERIFY(board.sim.command(QStringLiteral("err SWPD")));
        NoticeRecorder boxes;

        QElapsedTimer clock;
        clock.start();
        const QString reply =
            serial_runSweep_dbm(board.port, QStringLiteral("1"), 2400, 2500, 25, 10, pointCap);
        QCOMPARE(reply, QStringLiteral("$SWPD,1,ERR\r\n"));
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(boxes.notices.isEmpty());
    }

    void errorInTheMiddleStopsAfterThatChunk()
    {
        FakeBoard peer(FakeBoard::Unscripted::Silent);
        peer.setReply("SWPD",
                      QList<FakeBoard::Piece>{{0, "$SWPD,1,2400.000,10.00,-5.00\r\n"},
                                              {100, "$SWPD,1,ERR\r\n"},
                                              {300, "$SWPD,1,2410.000,10.00,-6.00\r\n$SWPD,1,OK\r\n"}});
        QSerialPort port;
        serial_Setup(port, peer.slavePath());
        QVERIFY(port.open(QIODevice::ReadWrite));

        const QString reply = serial_runSweep_dbm(port, QStringLiteral("1"), 2400, 2410, 10, 10, pointCap);
        QCOMPARE(reply, QStringLiteral("$SWPD,1,2400.000,10.00,-5.00\r\n$SWPD,1,ERR\r\n"));
    }

    // Takes the full 30 s chunk wait, which is the board's real allowance.
    void silentBoardGivesTheWarningBoxAfterTheChunkWait()
    {
        SweepBoard board;
        QVERIFY(board.start());
        QVERIFY(board.sim.command(QStringLiteral("silent 1")));
        NoticeRecorder boxes;
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        QElapsedTimer clock;
        clock.start();
        const QString reply =
            serial_runSweep_dbm(board.port, QStringLiteral("1"), 2400, 2500, 25, 10, pointCap);
        QCOMPARE(reply, QString());
        QVERIFY(clock.elapsed() >= SWEEP_CHUNK_WAIT_MS - 100);
        QCOMPARE(boxes.notices.size(), 1);
        QCOMPARE(boxes.notices.first().title, QStringLiteral("Communication Error"));
        QCOMPARE(boxes.notices.first().text, QStringLiteral("No answer received from Sweep."));
        QVERIFY(boxes.notices.first().kind == NoticeKind::Warning);
        QVERIFY(capture.lines().contains(QStringLiteral("Sweep: No end of message received.")));
    }

    void vanishedBoardEndsTheSweepAtOnce()
    {
        SweepBoard board;
        QVERIFY(board.start());
        QVERIFY(board.sim.command(QStringLiteral("unplug")));
        QVERIFY(board.sim.waitForLink(false));
        NoticeRecorder boxes;

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(serial_runSweep_dbm(board.port, QStringLiteral("1"), 2400, 2500, 25, 10, pointCap),
                 QString());
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(boxes.sawTitle(QStringLiteral("Communication Error")));
    }

    // A board that streams without ever closing the reply: the transfer ends at its overall bound (the
    // reply's size for a fast stream, its time for a trickle), as a failed sweep with the usual texts.
    void streamWithoutEndEndsAsAFailedSweep_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<double>("cap");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("atMostMs");
        QTest::newRow("point lines every 2 ms: size bound")
            << "junk-every 2 $SWPD,1,2400.000,10.00,-5.00\\r\\n"
            << pointCap << 0 << 10000;
        // One point allowed: three lines of allowance after the first chunk wait.
        const int timeBound = SWEEP_CHUNK_WAIT_MS + 3 * SWEEP_LINE_ALLOWANCE_MS;
        QTest::newRow("a byte every 500 ms: time bound")
            << "junk-every 500 ." << 1.0 << timeBound - 100 << timeBound + 3000;
    }

    void streamWithoutEndEndsAsAFailedSweep()
    {
        QFETCH(QString, stream);
        QFETCH(double, cap);
        QFETCH(int, atLeastMs);
        QFETCH(int, atMostMs);
        SweepBoard board;
        QVERIFY(board.start());
        QVERIFY(board.sim.command(QStringLiteral("silent 1")));
        QVERIFY(board.sim.command(stream));
        NoticeRecorder boxes;
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        QElapsedTimer clock;
        clock.start();
        const QString reply = serial_runSweep_dbm(board.port, QStringLiteral("1"), 2400, 2500, 25, 10, cap);
        const qint64 elapsed = clock.elapsed();
        QVERIFY(board.sim.command(QStringLiteral("junk-every 0")));
        QVERIFY2(elapsed >= atLeastMs && elapsed <= atMostMs, qPrintable(QString::number(elapsed)));
        QCOMPARE(reply, QString());
        QCOMPARE(boxes.notices.size(), 1);
        QCOMPARE(boxes.notices.first().text, QStringLiteral("No answer received from Sweep."));
        QVERIFY(boxes.notices.first().kind == NoticeKind::Warning);
        QVERIFY(capture.lines().contains(QStringLiteral("Sweep: No end of message received.")));
    }

    void wattSweepEndsOnItsOkLine_data()
    {
        QTest::addColumn<bool>("chatty");
        QTest::newRow("board falls silent") << false;
        QTest::newRow("board keeps talking") << true;
    }

    void wattSweepEndsOnItsOkLine()
    {
        QFETCH(bool, chatty);
        SweepBoard board;
        QVERIFY(board.start());
        if (chatty)
            QVERIFY(board.sim.command(QStringLiteral("junk-every 20 noise\\r\\n")));
        NoticeRecorder boxes;
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        QElapsedTimer clock;
        clock.start();
        const QString reply =
            serial_runSweep_watt(board.port, QStringLiteral("1"), 2400, 2500, 50, 1.5, pointCap);
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(board.sim.requestLines(), QList<QByteArray>{"$SWP,1,2400,2500,50,1.5,0\n"});
        QVERIFY2(reply.contains(QStringLiteral("$SWP,OK\r\n")), qPrintable(reply));
        QCOMPARE(reply.count(QRegularExpression(QStringLiteral("\\$SWP,1,[^\r]*\r\n"))), 3);
        QVERIFY(boxes.notices.isEmpty());
        QVERIFY(capture.lines().contains(QStringLiteral("Sweep: $SWP,1,2400,2500,50,1.5,0")));
    }

    // Takes the full 30 s chunk wait: without "$SWP,OK" only silence ends the watt sweep, without a box.
    void silentWattSweepEndsAfterTheChunkWait()
    {
        SweepBoard board;
        QVERIFY(board.start());
        QVERIFY(board.sim.command(QStringLiteral("silent 1")));
        NoticeRecorder boxes;

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(serial_runSweep_watt(board.port, QStringLiteral("1"), 2400, 2500, 50, 1.5, pointCap),
                 QString());
        QVERIFY(clock.elapsed() >= SWEEP_CHUNK_WAIT_MS - 100);
        QVERIFY(boxes.notices.isEmpty());
    }

    void testCommandGoesThroughTheWriteRead()
    {
        SweepBoard board;
        QVERIFY(board.start());
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        const QString reply = serial_Test(board.port, QStringLiteral("1"), 3);
        QCOMPARE(board.sim.requestLines(), QList<QByteArray>{"$TST,1,3\n"});
        QVERIFY2(reply.startsWith(QStringLiteral("$TST,1,")) && reply.endsWith(QStringLiteral("\r\n")),
                 qPrintable(reply));
        QVERIFY(capture.lines().contains(QStringLiteral("TX:\t$TST,1,3\n")));
    }
};

QTEST_MAIN(SweepTests)
#include "tst_sweep.moc"
