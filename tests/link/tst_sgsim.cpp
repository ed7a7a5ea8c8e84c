// The board simulator itself, since every process-level test leans on it: each query's reply has the
// form the program's read-back patterns accept, set commands change what queries report, resets and
// sweeps behave as the board's, and malformed requests are refused.

#include "simulator.h"
#include "transport.h"

#include <QRegExp>
#include <QSerialPort>
#include <QtTest>

// One simulator process and one port serve every test function, so settings and status carry over
// from one test to the next. Tests that change state either reset or clear it.
class SgsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void queryReplyMatchesReadBackPattern_data();
    void queryReplyMatchesReadBackPattern();
    void setThenQuery_data();
    void setThenQuery();
    void resetReportsBitFiveUntilCleared();
    void resetPutsEverySettingBackToItsPowerOnValue_data();
    void resetPutsEverySettingBackToItsPowerOnValue();
    void sweepStreamsOneLinePerPointThenOk();
    void refusals_data();
    void refusals();
    void carriageReturnAloneEndsARequest();
    void steadyReadingsRepeatUntilLetGo();

private:
    // Sends one request with serialWriteRead, passing false, and returns the reply text.
    QString ask(const QString &request) { return serialWriteRead(port, request, false); }
    SimulatorProcess board;
    QSerialPort port;
};

void SgsimTest::initTestCase()
{
    // If the simulator does not start, the whole test case fails and no test runs.
    QVERIFY(board.start());
    serial_Setup(port, board.linkPath());
    QVERIFY(port.open(QIODevice::ReadWrite));
}

// The port is closed before the simulator stops.
void SgsimTest::cleanupTestCase()
{
    port.close();
    board.stop();
}

void SgsimTest::queryReplyMatchesReadBackPattern_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("pattern");
    // The controller's patterns, as it matches them (anywhere in the reply, CR LF at the end).
    QTest::newRow("DCG")
        << "$DCG,1"
        << "\\$DCG,\\d+,(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+).(\\d+),(\\d+)\r\n";
    // An unescaped "." in these patterns matches any character, so they accept a point or anything
    // else between the digits.
    QTest::newRow("DLCG")
        << "$DLCG,1"
        << "\\$DLCG,\\d+,(\\d+).(\\d+),(\\d+).(\\d+),(\\d+).(\\d+),(\\d+).(\\d+),(\\d+).(\\d+),(\\d+)\r\n";
    QTest::newRow("DLEG") << "$DLEG,1"
                          << "\\$DLEG,\\d+,(\\d+)\r\n";
    QTest::newRow("ALCG") << "$ALCG,1"
                          << "\\$ALCG,\\d+,(\\d+).(\\d+),(\\d+).(\\d+),(\\d+).(\\d+)\r\n";
    QTest::newRow("ALEG") << "$ALEG,1"
                          << "\\$ALEG,\\d+,(\\d+)\r\n";
    QTest::newRow("FCG") << "$FCG,1"
                         << "\\$FCG,\\d+,(\\d+).(\\d+)\r\n";
    QTest::newRow("PCG") << "$PCG,1"
                         << "\\$PCG,\\d+,(\\d+).(\\d+)\r\n";
    QTest::newRow("ECG") << "$ECG,1"
                         << "\\$ECG,\\d+,(\\d+)\r\n";
    QTest::newRow("GCG") << "$GCG,1"
                         << "\\$GCG,\\d+,(\\d+).(\\d+)\r\n";
    QTest::newRow("MCG") << "$MCG,1"
                         << "\\$MCG,\\d+,(\\d+).(\\d+)\r\n";
    QTest::newRow("PWRSGDG") << "$PWRSGDG,1"
                             << "\\$PWRSGDG,\\d+,(\\d+).(\\d+)\r\n";
    QTest::newRow("PWRG") << "$PWRG,1"
                          << "\\$PWRG,\\d+,(\\d+).(\\d+\r\n)";
    QTest::newRow("PWRDG") << "$PWRDG,1"
                           << "\\$PWRDG,\\d+,(\\d+).(\\d+)\r\n";
    QTest::newRow("FWDG") << "$FWDG,1"
                          << "\\$FWDG,\\d+,(\\d+),(\\d+).(\\d+)\r\n";
    QTest::newRow("RFLG") << "$RFLG,1"
                          << "\\$RFLG,\\d+,(\\d+),(\\d+).(\\d+)\r\n";
    QTest::newRow("PATG") << "$PATG,1"
                          << "\\$PATG,\\d+,(\\d+)\r\n";
    QTest::newRow("CSG") << "$CSG,1"
                         << "\\$CSG,\\d+,(\\d+)\r\n";
    QTest::newRow("ST") << "$ST,1"
                        << "\\$ST,\\d+,(\\S+),(\\S+)\r\n";
    // The rows from here on are anchored with ^ and $ and use an escaped point, so the whole reply
    // must have the given form.
    QTest::newRow("PTG") << "$PTG,1"
                         << "^\\$PTG,1,\\d+\\.\\d+\r\n$";
    // The four version numbers must be exactly 1, 6, 4, 0.
    QTest::newRow("VER: field and four numbers") << "$VER,1"
                                                 << "^\\$VER,1,[^,]+,1,6,4,0\r\n$";
    QTest::newRow("IDN: manufacturer, model, serial") << "$IDN,1"
                                                      << "^\\$IDN,1,[^,]+,[^,]+,[^,]+\r\n$";
    // PPDG may report negative values; PPG may not.
    QTest::newRow("PPDG") << "$PPDG,1"
                          << "^\\$PPDG,1,-?\\d+\\.\\d+,-?\\d+\\.\\d+\r\n$";
    QTest::newRow("PPG") << "$PPG,1"
                         << "^\\$PPG,1,\\d+\\.\\d+,\\d+\\.\\d+\r\n$";
}

void SgsimTest::queryReplyMatchesReadBackPattern()
{
    QFETCH(QString, request);
    QFETCH(QString, pattern);
    const QString reply = ask(request);
    // QRegExp::indexIn returns -1 when there is no match, so any match anywhere in the reply
    // passes. On failure the reply is printed.
    QVERIFY2(QRegExp(pattern).indexIn(reply) >= 0, qPrintable(reply));
}

void SgsimTest::setThenQuery_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("reply");

    // The frequency comes back with six decimals.
    QTest::newRow("frequency") << "$FCS,1,2450.12"
                               << "$FCG,1"
                               << "$FCG,1,2450.120000\r\n";
    QTest::newRow("phase") << "$PCS,1,359"
                           << "$PCG,1"
                           << "$PCG,1,359.0\r\n";
    // 100 W is 50 dBm, because 100 W is 100000 mW and 10·log10(100000) = 50.
    QTest::newRow("power in watt gives dBm") << "$PWRS,1,100"
                                             << "$PWRDG,1"
                                             << "$PWRDG,1,50.00\r\n";
    // 40 dBm is 10 W.
    QTest::newRow("power in dBm gives watt") << "$PWRDS,1,40"
                                             << "$PWRG,1"
                                             << "$PWRG,1,10.000\r\n";
    // Only the last field, the duty cycle, takes the set value.
    QTest::newRow("duty cycle word") << "$DCS,1,35"
                                     << "$DCG,1"
                                     << "$DCG,1,1000,0,1,0,0,0,0,0.0,35\r\n";
    // A duty cycle of 100 means PWM off, and it reads back as 100.
    QTest::newRow("PWM off is 100") << "$DCS,1,100"
                                    << "$DCG,1"
                                    << "$DCG,1,1000,0,1,0,0,0,0,0.0,100\r\n";
    // The three frequencies and the step come back with three decimals, the threshold with two,
    // and the delay as an integer.
    QTest::newRow("DLL settings") << "$DLCS,1,2400,2500,2450.12,0.1,0.5,250"
                                  << "$DLCG,1"
                                  << "$DLCG,1,2400.000,2500.000,2450.120,0.100,0.50,250\r\n";
    QTest::newRow("ALL settings") << "$ALCS,1,0.5,1.5,0.75"
                                  << "$ALCG,1"
                                  << "$ALCG,1,0.500,1.500,0.750\r\n";
    QTest::newRow("forward DVGA") << "$FWDS,1,1,6"
                                  << "$FWDG,1"
                                  << "$FWDG,1,1,6.0\r\n";
    QTest::newRow("VGA attenuation") << "$GCS,1,9.0"
                                     << "$GCG,1"
                                     << "$GCG,1,9.0\r\n";
    QTest::newRow("RF on") << "$ECS,1,1"
                           << "$ECG,1"
                           << "$ECG,1,1\r\n";
    QTest::newRow("RF off") << "$ECS,1,0"
                            << "$ECG,1"
                            << "$ECG,1,0\r\n";
    QTest::newRow("PA type") << "$PATS,1,3"
                             << "$PATG,1"
                             << "$PATG,1,3\r\n";
}

void SgsimTest::setThenQuery()
{
    QFETCH(QString, set);
    QFETCH(QString, query);
    QFETCH(QString, reply);
    // Each set is answered with its keyword, ",1,OK", and CR LF: section and mid turn
    // "$FCS,1,2450.12" into "FCS", giving "$FCS,1,OK\r\n".
    QCOMPARE(ask(set), QStringLiteral("$") + set.section(',', 0, 0).mid(1) + QStringLiteral(",1,OK\r\n"));
    QCOMPARE(ask(query), reply);
}

void SgsimTest::resetReportsBitFiveUntilCleared()
{
    // RF is switched on first so that the reset turning it off can be seen.
    ask("$ECS,1,1");
    QCOMPARE(ask("$RST,1"), QStringLiteral("$RST,1,OK\r\n"));
    // After $RST the status reads 20, which is bit five (0x20).
    QCOMPARE(ask("$ST,1"), QStringLiteral("$ST,1,0,20\r\n"));
    QCOMPARE(ask("$ECG,1"), QStringLiteral("$ECG,1,0\r\n")); // a reset switches RF off
    QCOMPARE(ask("$ERRC,1"), QStringLiteral("$ERRC,1,OK\r\n"));
    QCOMPARE(ask("$ST,1"), QStringLiteral("$ST,1,0,0\r\n"));
    // The simulator's "error 1" command sets status 1 directly, and ST reports it.
    QVERIFY(board.command("error 1"));
    QCOMPARE(ask("$ST,1"), QStringLiteral("$ST,1,0,1\r\n"));
    // Clears the status so the shared board starts the next tests with none.
    ask("$ERRC,1");
}

void SgsimTest::resetPutsEverySettingBackToItsPowerOnValue_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("query");

    QTest::newRow("DLL on") << "$DLES,1,1"
                            << "$DLEG,1";
    QTest::newRow("ALL on") << "$ALES,1,1"
                            << "$ALEG,1";
    QTest::newRow("clock source master") << "$CSS,1,1"
                                         << "$CSG,1";
    QTest::newRow("RF on") << "$ECS,1,1"
                           << "$ECG,1";
    QTest::newRow("PWM duty cycle") << "$DCS,1,35"
                                    << "$DCG,1";
    QTest::newRow("frequency") << "$FCS,1,2433"
                               << "$FCG,1";
    QTest::newRow("DLL settings") << "$DLCS,1,2410,2490,2420,2,1,12"
                                  << "$DLCG,1";
    QTest::newRow("ALL settings") << "$ALCS,1,0.9,1.1,0.3"
                                  << "$ALCG,1";
    QTest::newRow("forward DVGA") << "$FWDS,1,1,6"
                                  << "$FWDG,1";
}

// The state the earlier cases left is cleared by a first reset; what the query then reports is the
// power-on value, which the setting leaves and a second reset brings back.
void SgsimTest::resetPutsEverySettingBackToItsPowerOnValue()
{
    QFETCH(QString, set);
    QFETCH(QString, query);
    // The simulator's own "reset" command, not the $RST request, brings back the power-on values.
    QVERIFY(board.command("reset"));
    const QString powerOn = ask(query);
    ask(set);
    // The setting must change the reply, or the comparison after the second reset would prove
    // nothing.
    QVERIFY2(ask(query) != powerOn, qPrintable(powerOn));
    QVERIFY(board.command("reset"));
    QCOMPARE(ask(query), powerOn);
    // Clears any status left behind, for the cases that follow.
    ask("$ERRC,1");
}

void SgsimTest::sweepStreamsOneLinePerPointThenOk()
{
    // The request is written directly because the reply spans several lines. The loop reads until
    // an OK line arrives or 5 s pass.
    port.write("$SWPD,1,2430,2470,10,30,0\n");
    QString text;
    QElapsedTimer timer;
    timer.start();
    while (!text.contains(",OK\r\n") && timer.elapsed() < 5000)
        if (port.waitForReadyRead(500))
            text += QString::fromUtf8(port.readAll());
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    // 2430 to 2470 in steps of 10 gives 5 points (2430, 2440, 2450, 2460, 2470), plus the OK line:
    // 6 lines.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.last(), QStringLiteral("$SWPD,1,OK"));
    double deepest = 0;
    QString deepestAt;
    for (int i = 0; i < 5; ++i) {
        const QStringList fields = lines.at(i).split(',');
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields.at(2).toDouble(), 2430.0 + 10 * i); // start towards stop
        // The dip is the fifth field minus the fourth. The most negative one marks the resonance.
        const double s11 = fields.at(4).toDouble() - fields.at(3).toDouble();
        if (s11 < deepest)
            deepest = s11, deepestAt = fields.at(2);
    }
    QCOMPARE(deepestAt, QStringLiteral("2450.000")); // the resonance
    QVERIFY(deepest < -10);
}

void SgsimTest::refusals_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::newRow("unknown keyword") << "$FOO,1"
                                     << "$FOO,1,ERR\r\n";
    QTest::newRow("other channel") << "$ECG,2"
                                   << "$ECG,2,ERR\r\n";
    QTest::newRow("argument not a number") << "$FCS,1,abc"
                                           << "$FCS,1,ERR\r\n";
    QTest::newRow("missing argument") << "$DLCS,1,2400,2500"
                                      << "$DLCS,1,ERR\r\n";
    // A step of 0 is refused.
    QTest::newRow("sweep with no step") << "$SWPD,1,2400,2500,0,30,0"
                                        << "$SWPD,1,ERR\r\n";
    // Without a "$" there is no keyword, so the reply starts with ",ERR".
    QTest::newRow("no dollar") << "hello"
                               << ",ERR\r\n";
}

void SgsimTest::refusals()
{
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QCOMPARE(ask(request), reply);
}

void SgsimTest::carriageReturnAloneEndsARequest()
{
    // Counting the requests first limits the check to those this test sends.
    const int before = board.requests().size();
    port.write("$ECG,1\r\n"); // as a terminal sends it: one request, not two
    QString text;
    QElapsedTimer timer;
    timer.start();
    // Reading for the full 300 ms catches a second reply if the LF were taken as another request.
    while (timer.elapsed() < 300)
        if (port.waitForReadyRead(50))
            text += QString::fromUtf8(port.readAll());
    QCOMPARE(text, QStringLiteral("$ECG,1,0\r\n"));
    // The board records the request as "$ECG,1\r". The LF after it does not start another request.
    QCOMPARE(board.requestLines().mid(before), QList<QByteArray>{"$ECG,1\r"});
}

// "steady" holds every reading (the readings-tick benchmark leans on it); "steady 0" lets the noise back.
void SgsimTest::steadyReadingsRepeatUntilLetGo()
{
    // RF is switched on for the readings, and off again at the end.
    ask("$ECS,1,1");
    QVERIFY(board.command("steady"));
    const QString power = ask("$PPDG,1"), temperature = ask("$PTG,1");
    QTest::qWait(300); // the temperature would drift towards its level in this time
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(ask("$PPDG,1"), power);
        QCOMPARE(ask("$PTG,1"), temperature);
    }
    QVERIFY(board.command("steady 0"));
    QStringList replies;
    for (int i = 0; i < 5; ++i)
        replies << ask("$PPDG,1");
    // Once the readings are let go, the five replies must not all be the same.
    replies.removeDuplicates();
    QVERIFY(replies.size() > 1);
    // Switches RF off so that later tests start with it off.
    ask("$ECS,1,0");
}

QTEST_MAIN(SgsimTest)
#include "tst_sgsim.moc"
