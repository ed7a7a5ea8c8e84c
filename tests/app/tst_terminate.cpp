// The single exit path: its before-exit hook runs first with the status, cannot recurse when the
// hook itself meets a fatal path, and stays armed after a test handler left by throwing. A fatal path
// runs it before its box, once. The teardown turns notices into console lines and ends its waits; the
// last-gasp storage writes its request to the descriptor it holds and removes the lock files held.
#include "consolecapture.h"
#include "lastgasp.h"
#include "notice.h"
#include "stopwait.h"
#include "terminate.h"

#include <QThread>
#include <QtTest>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {
struct Ended
{
    int status;
};

// Calls terminateProgram under a throwing handler; the status the handler saw.
int endWith(int status)
{
    try {
        terminateProgram(status);
    } catch (const Ended &ended) {
        return ended.status;
    }
    return -1000;
}
} // namespace

class TerminateTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setTerminateHandler([](int status) { throw Ended{status}; });
    }
    void cleanup()
    {
        setBeforeExitHook(nullptr);
        setTerminateHandler(nullptr);
        setStopTeardown(nullptr);
    }
    void hook_runsBeforeTheHandlerWithTheStatus();
    void fatalPathInsideTheHook_endsWithoutRecursing();
    void fatalExitBegun_hookRunsOnceBeforeTheBox();
    void teardown_logsNoticesAndEndsItsWaits();
    void lastGasp_writesTheRequestAndRemovesHeldLocks();
    void stopTeardown_runsOnceAndGivesTheStopsStatus_data();
    void stopTeardown_runsOnceAndGivesTheStopsStatus();
    void slicedWait_endsAsItsStopSays_data();
    void slicedWait_endsAsItsStopSays();
    void fatalExit_afterAStopEndsAsTheStopDoes_data();
    void fatalExit_afterAStopEndsAsTheStopDoes();
};

void TerminateTest::hook_runsBeforeTheHandlerWithTheStatus()
{
    QList<int> seen;
    setBeforeExitHook([&](int status) { seen << status; });
    QCOMPARE(endWith(-1), -1);
    QCOMPARE(endWith(0), 0);
    QCOMPARE(seen, (QList<int>{-1, 0}));
}

void TerminateTest::fatalPathInsideTheHook_endsWithoutRecursing()
{
    int calls = 0;
    setBeforeExitHook([&](int) {
        ++calls;
        terminateProgram(-1); // e.g. the RF-off write meets a lost board
    });
    QCOMPARE(endWith(3), -1);
    QCOMPARE(calls, 1);
    // Left by the handler's exception, the hook is armed again for the next exit.
    QCOMPARE(endWith(4), -1);
    QCOMPARE(calls, 2);
}

void TerminateTest::fatalExitBegun_hookRunsOnceBeforeTheBox()
{
    QList<int> seen;
    setBeforeExitHook([&](int status) { seen << status; });
    beginFatalExit(-1);
    beginFatalExit(-1); // a second fatal path meeting the first one's box
    QCOMPARE(seen, (QList<int>{-1}));
    QCOMPARE(endWith(-1), -1);
    QCOMPARE(seen, (QList<int>{-1}));
    // The handler threw: the program goes on, and the next exit runs the hook again.
    QCOMPARE(endWith(-1), -1);
    QCOMPARE(seen, (QList<int>{-1, -1}));
}

void TerminateTest::teardown_logsNoticesAndEndsItsWaits()
{
    QStringList shown;
    setNoticeHandler([&](NoticeKind, const QString &title, const QString &) { shown << title; });
    ConsoleCapture console;
    {
        const TeardownScope teardown(60000);
        QVERIFY(teardownRunning());
        QVERIFY(!teardownWaitsOver());
        showNotice(NoticeKind::Critical, "Packet Loss Detected!", "text of the box");
        QVERIFY(shown.isEmpty());
        QVERIFY(console.contains("Critical: Packet Loss Detected!\ntext of the box"));
        endTeardownWaits();
        QVERIFY(teardownWaitsOver());
    }
    QVERIFY(!teardownRunning());
    QVERIFY(!teardownWaitsOver());
    {
        const TeardownScope noTime(0);
        QVERIFY(teardownWaitsOver());
    }
    showNotice(NoticeKind::Warning, "Communication Error", "after the teardown");
    QCOMPARE(shown, QStringList{"Communication Error"});
    setNoticeHandler({});
}

void TerminateTest::stopTeardown_runsOnceAndGivesTheStopsStatus_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("rfOffWritten");
    QTest::addColumn<int>("stopStatus");
    QTest::addColumn<int>("expected");
    QTest::newRow("orderly stop, RF off written") << true << true << 0 << 0;
    QTest::newRow("orderly stop, no board port for RF off")
        << true << false << 0 << RF_OFF_NOT_WRITTEN_EXIT_STATUS;
    // A status of its own (a fatal path's) is never replaced.
    QTest::newRow("fatal status, no board port for RF off") << true << false << -1 << -1;
    QTest::newRow("no window teardown registered") << false << false << 0 << 0;
}

void TerminateTest::stopTeardown_runsOnceAndGivesTheStopsStatus()
{
    QFETCH(bool, registered);
    QFETCH(bool, rfOffWritten);
    QFETCH(int, stopStatus);
    QFETCH(int, expected);
    int runs = 0;
    int nestedStatus = -1000;
    if (registered)
        setStopTeardown([&] {
            ++runs;
            // A stop noticed in one of the teardown's own waits does not start it again.
            nestedStatus = statusAfterStopTeardown(0);
            return rfOffWritten;
        });
    QCOMPARE(statusAfterStopTeardown(stopStatus), expected);
    // The entry point after a cut-short wait's teardown, or the window's destructor: no second run.
    QCOMPARE(statusAfterStopTeardown(stopStatus), expected);
    QCOMPARE(runs, registered ? 1 : 0);
    if (registered)
        QCOMPARE(nestedStatus, 0);
}

void TerminateTest::lastGasp_writesTheRequestAndRemovesHeldLocks()
{
    int ends[2];
    QVERIFY(::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0);
    const auto readAll = [&] {
        char bytes[128];
        const ssize_t n = ::read(ends[0], bytes, sizeof bytes);
        return n > 0 ? QByteArray(bytes, int(n)) : QByteArray();
    };
    setLastGaspRequest("\n$ECS,1,0\n");
    setLastGaspDescriptor(ends[1]);
    writeLastGaspRequest();
    QCOMPARE(readAll(), QByteArray("\n$ECS,1,0\n"));
    // The port closed: nothing goes anywhere.
    setLastGaspDescriptor(-1);
    writeLastGaspRequest();
    QCOMPARE(readAll(), QByteArray());
    // A request too long for the storage is refused rather than cut.
    setLastGaspDescriptor(ends[1]);
    setLastGaspRequest(QByteArray(4096, 'x'));
    writeLastGaspRequest();
    QCOMPARE(readAll(), QByteArray());
    setLastGaspDescriptor(-1);
    ::close(ends[0]);
    ::close(ends[1]);

    QTemporaryDir dir;
    const QString lock = dir.filePath("LCK..ttyACM0");
    // As Qt writes it: the holder's process id on the first line.
    const auto makeLock = [&] {
        QFile file(lock);
        return file.open(QIODevice::WriteOnly) &&
               file.write(QByteArray::number(QCoreApplication::applicationPid()) + "\ntst_terminate\n") > 0;
    };
    QVERIFY(makeLock());
    setHeldLockFile(0, QFile::encodeName(lock));
    removeHeldLockFiles();
    QVERIFY(!QFile::exists(lock));
    // Removed once: a lock someone else takes at the same path afterwards stays.
    QVERIFY(makeLock());
    removeHeldLockFiles();
    QVERIFY(QFile::exists(lock));
    // A port closed in the orderly way gives its slot up.
    setHeldLockFile(0, QFile::encodeName(lock));
    setHeldLockFile(0, QByteArray());
    removeHeldLockFiles();
    QVERIFY(QFile::exists(lock));
}

void TerminateTest::slicedWait_endsAsItsStopSays_data()
{
    QTest::addColumn<int>("teardownBoundMs"); // -1: no teardown runs
    QTest::addColumn<int>("cut");             // StopCut
    QTest::addColumn<int>("waitMs");          // the whole wait
    QTest::addColumn<int>("comesInSlice");    // the slice in which the awaited event comes; 0: never
    QTest::addColumn<bool>("sayNoAtOnce");    // a slice without the event returns at once
    QTest::addColumn<bool>("came");
    QTest::addColumn<int>("slices"); // slices waited
    const int anyStop = int(StopCut::anyStop), beforeTeardown = int(StopCut::stopBeforeTeardown);
    const int wait = 5 * STOP_CHECK_SLICE_MS;
    QTest::newRow("no stop: waits slice by slice until it comes")
        << -1 << anyStop << wait << 3 << false << true << 3;
    QTest::newRow("no stop: never comes, waits the whole time")
        << -1 << anyStop << wait << 0 << false << false << 5;
    QTest::newRow("teardown with time left: still waits")
        << 60000 << anyStop << wait << 2 << false << true << 2;
    QTest::newRow("teardown past its bound: a reply wait ends at once")
        << 0 << anyStop << wait << 1 << false << false << 0;
    // The teardown's RF-off must still leave the port: a write wait is cut only before the teardown.
    QTest::newRow("teardown past its bound: a write wait still waits")
        << 0 << beforeTeardown << wait << 2 << false << true << 2;
    // A device that cannot wait (a full read buffer makes waitForReadyRead return at once) ends the
    // wait after one slice instead of being asked again until the time is up; a 1 ms wait too.
    QTest::newRow("a slice that says no at once: one slice")
        << -1 << anyStop << wait << 0 << true << false << 1;
    QTest::newRow("a 1 ms wait whose slice says no at once: one slice")
        << -1 << anyStop << 1 << 0 << true << false << 1;
}

void TerminateTest::slicedWait_endsAsItsStopSays()
{
    QFETCH(int, teardownBoundMs);
    QFETCH(int, cut);
    QFETCH(int, waitMs);
    QFETCH(int, comesInSlice);
    QFETCH(bool, sayNoAtOnce);
    QFETCH(bool, came);
    QFETCH(int, slices);
    std::optional<TeardownScope> teardown;
    if (teardownBoundMs >= 0)
        teardown.emplace(teardownBoundMs);
    QList<int> sliceLengths;
    const auto waitSlice = [&](int slice_ms) {
        sliceLengths << slice_ms;
        if (sliceLengths.size() == comesInSlice)
            return true;
        if (!sayNoAtOnce)
            QThread::msleep(static_cast<unsigned long>(slice_ms));
        return false;
    };
    QCOMPARE(waitUnlessStopRequested(waitMs, waitSlice, StopCut(cut)), came);
    QCOMPARE(sliceLengths.size(), slices);
    for (int length : sliceLengths)
        QVERIFY(length > 0 && length <= STOP_CHECK_SLICE_MS);
}

void TerminateTest::fatalExit_afterAStopEndsAsTheStopDoes_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("boxShown");
    QTest::addColumn<QList<int>>("hookRuns");
    QTest::newRow("no stop: box after the before-exit hook, status -1")
        << "no stop" << -1 << true << QList<int>{-1};
    // The exit hook sees the stop's status only (the window's hook acts on fatal ones).
    QTest::newRow("in the teardown: console line, the stop's status")
        << "in the teardown" << 0 << false << QList<int>{0};
    // The fatal condition came first (its hook wrote RF off before the box): its status stands.
    QTest::newRow("a stop while the box waits: the fatal status")
        << "while the box waits" << -1 << true << QList<int>{-1};
    QTest::newRow("inside the stop teardown: it is not run again, the stop's status")
        << "inside the stop teardown" << 0 << false << QList<int>{0};
}

void TerminateTest::fatalExit_afterAStopEndsAsTheStopDoes()
{
    QFETCH(QString, when);
    QFETCH(int, status);
    QFETCH(bool, boxShown);
    QFETCH(QList<int>, hookRuns);
    QList<int> hooks;
    setBeforeExitHook([&](int s) { hooks << s; });
    std::optional<TeardownScope> stopLater;
    bool shown = false;
    setNoticeHandler([&](NoticeKind, const QString &, const QString &) {
        shown = true;
        if (when == "while the box waits")
            stopLater.emplace(60000);
    });
    int teardownRuns = 0;
    ConsoleCapture console;
    const auto fatal = [] { exitWithFatalNotice("Message Lost", "text of the box"); };
    int ended = -1000;
    try {
        if (when == "inside the stop teardown") {
            setStopTeardown([&] {
                ++teardownRuns;
                const TeardownScope teardown(60000);
                fatal();
                return true;
            });
            runStopTeardown();
        } else if (when == "in the teardown") {
            const TeardownScope teardown(60000);
            fatal();
        } else {
            fatal();
        }
    } catch (const Ended &end) {
        ended = end.status;
    }
    stopLater.reset();
    setNoticeHandler({});
    QCOMPARE(ended, status);
    QCOMPARE(shown, boxShown);
    QCOMPARE(hooks, hookRuns);
    if (!boxShown)
        QVERIFY(console.contains("Critical: Message Lost\ntext of the box"));
    if (status == 0)
        QVERIFY(console.contains("Fatal condition while the program is stopping"));
    if (when == "inside the stop teardown")
        QCOMPARE(teardownRuns, 1);
}

QTEST_GUILESS_MAIN(TerminateTest)
#include "tst_terminate.moc"
