#include "stopguard.h"

#include "lastgasp.h"
#include "quitsignals.h"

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

constexpr long long ns_per_ms = 1000 * 1000;
// How often the guard looks whether the teardown's RF-off is out while it waits for its own turn.
constexpr long poll_pause_ns = ns_per_ms;
// The guard's last RF-off at the end bound: the process ends right after it.
constexpr int final_write_ms = 20;

long long monotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 * ns_per_ms + now.tv_nsec;
}

void sleepUntil(long long ns)
{
    const timespec until = {static_cast<time_t>(ns / (1000 * ns_per_ms)),
                            static_cast<long>(ns % (1000 * ns_per_ms))};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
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
    const long long own_rf_off_at = signal_at + STOP_GUARD_RF_OFF_AT_MS * ns_per_ms;
    while (!stop_rf_off_written && monotonicNs() < own_rf_off_at) {
        const timespec pause = {0, poll_pause_ns};
        ::nanosleep(&pause, nullptr);
    }
    if (!stop_rf_off_written)
        writeLastGaspRequestWithin(STOP_RF_OFF_BOUND_MS - STOP_GUARD_RF_OFF_AT_MS);
    sleepUntil(signal_at + STOP_END_BOUND_MS * ns_per_ms);
    // Still here: the window's thread is held somewhere. It ends as a second signal would.
    writeLastGaspRequestWithin(final_write_ms);
    removeHeldLockFiles();
    _exit(SIGNAL_EXIT_BASE + stop_signal);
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
