#include "quitsignals.h"

#include "lastgasp.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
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

constexpr int signal_exit_base = 128; // the shell's convention for "ended by signal n"

int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t signals_received = 0;
volatile std::sig_atomic_t first_signal = 0;

extern "C" void onTerminationSignal(int signal_number)
{
    // All these signals are blocked while this runs, so the count cannot race with itself.
    if (signals_received > 0) {
        // The teardown may be stuck in a wait for the board: RF off straight to its port, then out.
        writeLastGaspRequest();
        removeHeldLockFiles();
        _exit(signal_exit_base + signal_number);
    }
    signals_received = 1;
    first_signal = signal_number;
    const int saved_errno = errno;
    const char byte = 1;
    // A full pipe only means a quit is already pending.
    (void)!::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

// Writes the console line, once.
void announceSignal()
{
    static bool announced = false;
    if (announced)
        return;
    announced = true;
    qDebug().noquote() << QStringLiteral("Signal %1 received: ending the program").arg(int(first_signal));
}

} // namespace

bool quitOnTerminationSignals()
{
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qDebug() << "Signal pipe unavailable; termination signals end the program without teardown";
        return false;
    }
    auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte = 0;
        while (::read(signal_pipe[0], &byte, 1) > 0) {
        }
        announceSignal();
        QCoreApplication::quit();
    });

    const std::vector<int> quit_signals = quitSignals();
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : quit_signals)
        sigaddset(&action.sa_mask, signal_number);
    action.sa_flags = SA_RESTART;
    bool installed = true;
    for (int signal_number : quit_signals)
        installed = ::sigaction(signal_number, &action, nullptr) == 0 && installed;
    if (!installed)
        qDebug() << "Could not handle every termination signal; those not handled end the program at once";
    return installed;
}

// The pipe is left to the notifier: a stop noticed outside the event loop (in a blocking wait) must
// still quit the loop when it next runs.
bool terminationSignalReceived()
{
    if (signals_received == 0)
        return false;
    announceSignal();
    return true;
}
