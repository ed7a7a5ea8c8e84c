// The single exit path: its before-exit hook runs first with the status, cannot recurse when the
// hook itself meets a fatal path, and stays armed after a test handler left by throwing.
#include "terminate.h"

#include <QtTest>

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
    }
    void hook_runsBeforeTheHandlerWithTheStatus();
    void fatalPathInsideTheHook_endsWithoutRecursing();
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

QTEST_GUILESS_MAIN(TerminateTest)
#include "tst_terminate.moc"
