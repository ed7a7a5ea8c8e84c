// The readings loop of the real rf-control against sgsim at the fastest polling rate (a 1 ms interval,
// so each tick follows the last as soon as its exchanges end), with power and temperature read on every
// tick: many thousand ticks leave resident memory and open descriptors flat after the warm-up.
// Size: RFC_LOAD_TICKS (default 5000); bench/load.sh runs the full size.

#include "loadsupport.h"
#include "programrun.h"
#include "simulator.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtTest>

namespace {

constexpr int startupTimeoutMs = 30000;
const QString startupComplete = QStringLiteral("GUI Initialization complete.");

// Counts the status queries (one per tick) in sgsim's request log, reading only what was added.
class TickCounter
{
public:
    explicit TickCounter(const QString &logPath) : log(logPath) {}
    int ticks()
    {
        if (!log.isOpen() && !log.open(QIODevice::ReadOnly))
            return count;
        pending += log.readAll();
        const int lastLine = pending.lastIndexOf('\n');
        if (lastLine < 0)
            return count;
        count += pending.left(lastLine + 1).count("\tREQ\t$ST,");
        pending.remove(0, lastLine + 1);
        return count;
    }
    // Waits until `target` ticks were logged in all; false when the ticks stall for stallMs.
    bool waitFor(int target, int stallMs)
    {
        int last = ticks();
        QDeadlineTimer stall(stallMs);
        while (last < target) {
            QTest::qWait(100);
            const int now = ticks();
            if (now != last)
                stall.setRemainingTime(stallMs);
            else if (stall.hasExpired())
                return false;
            last = now;
        }
        return true;
    }

private:
    QFile log;
    QByteArray pending;
    int count = 0;
};

} // namespace

class LoadReadingsTest : public QObject
{
    Q_OBJECT

private slots:
    void readingsSoakKeepsMemoryFlat();
};

void LoadReadingsTest::readingsSoakKeepsMemoryFlat()
{
    const int ticks = loadSize("RFC_LOAD_TICKS", 5000);
    constexpr int warmupTicks = 1000;
    constexpr int samples = 5;

    SimulatorProcess board;
    QVERIFY(board.start());
    ProgramRun run;
    run.writeFile("config.txt", "HALQ_port_1 = " + board.linkPath() +
                                    "\nfullscreen_enabled = 0\npolling_rate_data = 1\nread_power = 1\n"
                                    "read_temperature = 1\n");
    QVERIFY(run.start());
    QVERIFY(run.waitForOutput(startupComplete, startupTimeoutMs));
    const qint64 pid = run.qprocess().processId();

    TickCounter counter(board.logPath());
    QVERIFY2(counter.waitFor(warmupTicks, 10000), qPrintable(QString::number(counter.ticks())));
    const ProcessUsage before = processUsage(pid);

    // Resident memory at even steps; the largest value after the warm-up is what must stay flat.
    QElapsedTimer clock;
    clock.start();
    qint64 largestKb = before.residentKb;
    QStringList figures;
    for (int i = 1; i <= samples; ++i) {
        QVERIFY2(counter.waitFor(warmupTicks + ticks * i / samples, 10000),
                 qPrintable(QString("ticks stalled at %1").arg(counter.ticks())));
        const ProcessUsage now = processUsage(pid);
        largestKb = qMax(largestKb, now.residentKb);
        figures << QString::number(now.residentKb);
        run.qprocess().readAll();
    }
    const qint64 elapsedMs = clock.elapsed();
    const ProcessUsage after = processUsage(pid);

    qInfo("%d ticks in %lld ms (%.2f ms a tick); resident %lld kB after warm-up, then %s kB; "
          "descriptors %d -> %d",
          counter.ticks() - warmupTicks, elapsedMs, double(elapsedMs) / ticks, before.residentKb,
          qPrintable(figures.join(' ')), before.descriptors, after.descriptors);
    QVERIFY(run.running());
    QCOMPARE(after.descriptors, before.descriptors);
    // Even 100 bytes kept per tick would show as hundreds of kB here.
    QVERIFY2(largestKb - before.residentKb < 256,
             qPrintable(QString("resident memory grew by %1 kB").arg(largestKb - before.residentKb)));
}

QTEST_GUILESS_MAIN(LoadReadingsTest)
#include "tst_load_readings.moc"
