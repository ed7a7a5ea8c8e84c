// The termination signals belong to the main thread: a thread started after the main thread unblocked
// them (it inherits that mask) hands one that lands on it to the main thread, and blocks them itself
// from then on. The handlers are process-wide and arm once, so this is one test of its own.
#include "quitsignals.h"

#include <QtTest>

#include <csignal>
#include <thread>

#include <pthread.h>

class QuitSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void signal_on_a_later_thread_is_handed_to_the_main_thread();
};

void QuitSignalsTest::signal_on_a_later_thread_is_handed_to_the_main_thread()
{
    blockTerminationSignals();
    QVERIFY(quitOnTerminationSignals());
    bool blockedBefore = true;
    bool blockedAfter = false;
    std::thread late([&] {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        blockedBefore = sigismember(&mask, SIGTERM) == 1;
        // Delivered here before pthread_kill returns: the thread's own signal, unblocked.
        pthread_kill(pthread_self(), SIGTERM);
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        blockedAfter = sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1;
    });
    late.join();
    QVERIFY2(!blockedBefore, "the later thread did not inherit the unblocked mask: nothing to check");
    QVERIFY(blockedAfter);
    // The main thread takes it as the first signal: the stop is noticed, nothing ended the process.
    QTRY_VERIFY_WITH_TIMEOUT(terminationSignalReceived(), 2000);
}

QTEST_GUILESS_MAIN(QuitSignalsTest)
#include "tst_quitsignals.moc"
