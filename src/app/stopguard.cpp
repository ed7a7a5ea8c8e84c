// The stop guard's thread: RF off and the program's end within their bounds, whatever the window's thread
// does.

#include "stopguard.h"

#include "consolebuffer.h"
#include "lastgasp.h"
#include "quitsignals.h"
#include "signalsafe.h"

#include <QDebug>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// How the guard's RF-off and the window's thread's writes to the board port's descriptor are kept
// apart. The program's own write(2) calls on it (the pass-through's direct writes, writeToDescriptorNow)
// hold the board write lock (lastgasp.h), and so does the guard for its whole request: neither goes
// beside the other, nor into the middle of the other's bytes. The writes Qt makes from the port's own
// buffer (on the window's thread only, from its write notification or a wait on the port) are single
// write(2) calls: the terminal layer holds its own write lock for the whole of each call, and the
// descriptor does not block, so a guard write during one fails with EAGAIN and is tried again a
// millisecond later; the bytes of the two calls never mix. What Qt left of a line (a full output queue
// takes a line in parts) is ended by the request's leading line end, and Qt writes the rest behind it:
// the board refuses that fragment, and the RF-off stands.

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free int");
static_assert(std::atomic<long long>::is_always_lock_free, "the signal handler needs a lock-free clock");

int wake_pipe[2] = {-1, -1};
std::atomic<int> stop_signal{0};
std::atomic<long long> signal_at_ns{0};
std::atomic<bool> stop_rf_off_written{false};

// How often the guard looks whether the teardown's RF-off is out while it waits for its own turn.
constexpr long long poll_pause_ns = NS_PER_MS;
// The guard's last RF-off at the end bound: the process ends right after it.
constexpr int final_write_ms = 20;

void sleepUntil(long long ns)
{
    const timespec until = {static_cast<time_t>(ns / (1000 * NS_PER_MS)),
                            static_cast<long>(ns % (1000 * NS_PER_MS))};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// The guard's console lines go through the console buffer's lock-free side door: the console may block
// (the writer waits for it, the guard does not), and the buffer's lock is the other threads'.
void addConsoleLine(const SignalSafeText &line)
{
    SignalSafeText withEnd = line;
    withEnd.add("\n");
    appendToConsoleUnlocked(withEnd.data(), int(withEnd.size()));
}

// After an RF-off of the guard's own: its "TX:" line, as the link writes one for every request, and the
// signal's line (once, unless the orderly stop wrote it), which follows the RF-off as it does there.
void noteGuardRfOff()
{
    char request[LAST_GASP_REQUEST_CAPACITY];
    const int size = readLastGaspRequest(request);
    // The leading line end that keeps a line on the wire whole is not shown, as the link's line shows none.
    const int shown = size > 0 && request[0] == '\n' ? 1 : 0;
    SignalSafeText tx;
    addConsoleLine(tx.add("TX:\t").add(request + shown, std::size_t(size > shown ? size - shown : 0)));
    const int signal_number = takeTerminationAnnouncement();
    if (signal_number != 0)
        addConsoleLine(terminationSignalLine(signal_number));
}

bool writeGuardRfOff(int ms)
{
    const bool written = writeLastGaspRequestWithin(ms);
    if (written)
        noteGuardRfOff();
    return written;
}

void guardStop()
{
    char byte = 0;
    ssize_t n;
    do
        n = ::read(wake_pipe[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1)
        return;
    const long long signal_at = signal_at_ns;
    const long long own_rf_off_at = signal_at + STOP_GUARD_RF_OFF_AT_MS * NS_PER_MS;
    while (!stop_rf_off_written && monotonicNs() < own_rf_off_at)
        pauseNs(poll_pause_ns);
    bool guard_rf_off_written = false;
    if (!stop_rf_off_written)
        guard_rf_off_written = writeGuardRfOff(STOP_RF_OFF_BOUND_MS - STOP_GUARD_RF_OFF_AT_MS);
    sleepUntil(signal_at + STOP_END_BOUND_MS * NS_PER_MS);
    // Still here: the window's thread is held somewhere. It ends as a second signal would, or with the
    // status of a stop that wrote no RF-off when none left the program.
    guard_rf_off_written = writeGuardRfOff(final_write_ms) || guard_rf_off_written;
    removeHeldLockFiles();
    const bool any_rf_off = stop_rf_off_written || guard_rf_off_written;
    const int status = any_rf_off ? SIGNAL_EXIT_BASE + stop_signal : RF_OFF_NOT_WRITTEN_EXIT_STATUS;
    SignalSafeText end;
    end.add("The program had not ended ")
        .addNumber(STOP_END_BOUND_MS)
        .add(" ms after signal ")
        .addNumber(stop_signal);
    end.add(": the stop guard ends it with status ").addNumber(status);
    if (!any_rf_off)
        end.add(" (no RF off left the program)");
    addConsoleLine(end);
    waitForConsoleUnlocked(STOP_GUARD_CONSOLE_MS);
    _exit(status);
}

} // namespace

bool startStopGuard()
{
    const auto unavailable = [] {
        qDebug() << "Stop guard unavailable: a stop whose teardown is held up writes no RF off by itself";
        wake_pipe[1] = -1;
        return false;
    };
    // The handler's end does not block (a full pipe only means the guard is woken already).
    if (::pipe2(wake_pipe, O_CLOEXEC) != 0 || ::fcntl(wake_pipe[1], F_SETFL, O_NONBLOCK) != 0)
        return unavailable();
    try {
        std::thread(guardStop).detach();
    } catch (const std::system_error &) {
        return unavailable();
    }
    return true;
}

void wakeStopGuard(int signal_number)
{
    if (wake_pipe[1] < 0)
        return;
    const int saved_errno = errno;
    signal_at_ns = monotonicNs();
    stop_signal = signal_number;
    const char byte = 1;
    (void)!::write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

void noteStopRfOffWritten()
{
    stop_rf_off_written = true;
    announceTerminationSignal();
}
