// The termination signals: their handler, the hand-off to the main thread and the stop's console line.

#include "quitsignals.h"

#include "lastgasp.h"
#include "stopguard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// Every catchable signal whose default action ends the process and that does not mean a crash
// (lastgasp.cpp takes those).
std::vector<int> quitSignals()
{
    std::vector<int> numbers = {SIGTERM, SIGINT,    SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO};
#ifdef SIGPWR
    numbers.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    numbers.push_back(SIGSTKFLT);
#endif
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        numbers.push_back(signal_number);
    return numbers;
}

// The set, as a mask for sigaction and pthread_sigmask.
sigset_t quitSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : quitSignals())
        sigaddset(&set, signal_number);
    return set;
}

// In the calling thread only: the threads it started before keep them blocked.
void unblockTerminationSignals()
{
    const sigset_t set = quitSignalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int signal_pipe[2] = {-1, -1};
// Shared by the handler and the main thread; lock-free, so the handler never waits for a lock the code
// it interrupted holds.
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free int");
std::atomic<int> signals_received{0};
std::atomic<int> first_signal{0};
// The signal's console line is written once, by the orderly stop or by the stop guard.
std::atomic<bool> announced{false};
// Set before the handler is installed, read only by it.
sigset_t quit_set;
pthread_t main_thread;

extern "C" void onTerminationSignal(int signal_number, siginfo_t *, void *context)
{
    if (!::pthread_equal(::pthread_self(), main_thread)) {
        // A thread started after the main thread unblocked these signals inherited that mask. Our
        // choice: it blocks them from here on (Linux restores the thread's mask from the context as
        // this handler returns) and hands this one on to the main thread, which takes it as if it had
        // come there.
        auto *interrupted = static_cast<ucontext_t *>(context);
        for (int number = 1; number < NSIG; ++number)
            if (sigismember(&quit_set, number) == 1)
                sigaddset(&interrupted->uc_sigmask, number);
        const int saved_errno = errno;
        ::pthread_kill(main_thread, signal_number);
        errno = saved_errno;
        return;
    }
    // Only the main thread counts, and these signals are blocked while this runs; the count is taken in
    // one step all the same, so two signals can never both be the first.
    // The number is kept before the count shows it, so whoever sees the count also sees a number.
    int none = 0;
    first_signal.compare_exchange_strong(none, signal_number);
    if (signals_received.fetch_add(1) > 0) {
        // The teardown may be stuck in a wait for the board: RF off straight to its port (opened for
        // it when it is closed), then out.
        writeLastGaspRequest();
        removeHeldLockFiles();
        _exit(SIGNAL_EXIT_BASE + signal_number);
    }
    // The stop guard, on a thread of its own, sees to RF off and the end should this thread be held up.
    wakeStopGuard(signal_number);
    const int saved_errno = errno;
    const char byte = 1;
    // A full pipe only means a quit is already pending.
    (void)!::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

} // namespace

int takeTerminationAnnouncement()
{
    if (signals_received == 0 || announced.exchange(true))
        return 0;
    return first_signal;
}

SignalSafeText terminationSignalLine(int signal_number)
{
    SignalSafeText line;
    line.add("Signal ").addNumber(signal_number).add(" received: ending the program");
    return line;
}

void announceTerminationSignal()
{
    const int signal_number = takeTerminationAnnouncement();
    if (signal_number == 0)
        return;
    const SignalSafeText line = terminationSignalLine(signal_number);
    qDebug().noquote() << QString::fromLatin1(line.data(), int(line.size()));
}

void blockTerminationSignals()
{
    const sigset_t set = quitSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool quitOnTerminationSignals()
{
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qDebug() << "Signal pipe unavailable; termination signals end the program without teardown";
        // Their default action needs a thread that takes them.
        unblockTerminationSignals();
        return false;
    }
    auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte = 0;
        while (::read(signal_pipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });

    quit_set = quitSignalSet();
    main_thread = ::pthread_self();
    struct sigaction action = {};
    action.sa_sigaction = onTerminationSignal;
    action.sa_mask = quit_set;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    bool installed = true;
    for (int signal_number : quitSignals())
        installed = ::sigaction(signal_number, &action, nullptr) == 0 && installed;
    if (!installed)
        qDebug() << "Could not handle every termination signal; those not handled end the program at once";
    // While the signals are still blocked here: the guard's thread inherits the mask.
    startStopGuard();
    unblockTerminationSignals();
    return installed;
}

// The pipe is left to the notifier: a stop noticed outside the event loop (in a blocking wait) must
// still quit the loop when it next runs.
bool terminationSignalReceived()
{
    return signals_received > 0;
}
