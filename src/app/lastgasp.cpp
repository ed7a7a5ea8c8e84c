// The last-gasp RF-off: the request, the board port's descriptor and path, the held lock files, and the
// handlers that use them.

#include "lastgasp.h"

#include "signalsafe.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What the handlers share with the code that sets it; a handler may run on any thread (a crash), in
// the middle of a change (a stop signal on the main thread), and the stop guard reads it from a thread
// of its own while the main thread replaces it (a reopened port), so none of it takes a lock.
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need a lock-free int");
static_assert(std::atomic<unsigned>::is_always_lock_free, "the signal handlers need a lock-free count");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handlers need a lock-free bool");

// A path is at most PATH_MAX bytes with its terminating zero.
PublishedBytes<LAST_GASP_REQUEST_CAPACITY> request;
std::atomic<int> board_descriptor{-1};

PublishedBytes<PATH_MAX> board_path;
PublishedBytes<PATH_MAX> lock_paths[lastGaspLockSlots];
// Set when a lock file was removed, cleared when the slot is set again: each is removed once.
std::atomic<bool> lock_removed[lastGaspLockSlots] = {};

void publishPath(PublishedBytes<PATH_MAX> &slot, const QByteArray &path)
{
    // Refuses what does not fit with its terminating zero.
    if (path.isEmpty() || path.size() >= PATH_MAX) {
        slot.publish(nullptr, 0);
        return;
    }
    const QByteArray terminated = path + '\0';
    slot.publish(terminated.constData(), terminated.size());
}

std::atomic<bool> board_writes_locked{false};

// The pause between tries of a thread that waits for the board write lock.
constexpr long long lock_wait_pause_ns = 50 * 1000;

// Takes the board write lock, trying until the deadline (WAIT_FOREVER: as long as it takes). False
// when it did not get it.
bool lockBoardWritesBy(long long deadline)
{
    while (!tryLockBoardWrites()) {
        if (deadline != WAIT_FOREVER && monotonicNs() >= deadline)
            return false;
        pauseNs(lock_wait_pause_ns);
    }
    return true;
}

// Crash handlers run here, so a stack overflow still gets its RF-off out.
constexpr std::size_t alternate_stack_size = 64 * 1024;
alignas(16) char alternate_stack[alternate_stack_size];

const int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The board port's path opened for the request alone: write-only, no controlling terminal, not blocking.
int openBoardPath()
{
    char path[PATH_MAX];
    if (board_path.read(path) <= 0)
        return -1;
    return ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// Whether the file's first line is this process's id, as Qt's lock files begin. Read without
// blocking (the path could name a FIFO) and without following a symbolic link.
bool namesThisProcess(const char *path)
{
    const int descriptor = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // An id has at most 19 digits; one byte more shows the line goes on.
    char bytes[21];
    ssize_t n;
    do
        n = ::read(descriptor, bytes, sizeof bytes);
    while (n < 0 && errno == EINTR);
    ::close(descriptor);
    long long id = 0;
    ssize_t digits = 0;
    while (digits < n && digits < 19 && bytes[digits] >= '0' && bytes[digits] <= '9')
        id = id * 10 + (bytes[digits++] - '0');
    const bool line_ends = digits < n && bytes[digits] == '\n';
    return digits > 0 && line_ends && id == ::getpid();
}

extern "C" void onCrashSignal(int signal_number)
{
    writeLastGaspRequest();
    removeHeldLockFiles();
    // Then the signal does what it would have done (a core dump, a status the parent reads as a crash):
    // pending while this handler runs, it is delivered with the default action as the handler returns.
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    ::raise(signal_number);
}

// A handler that does nothing rather than SIG_IGN: an ignored SIGPIPE would be inherited by the
// commands the program starts (shutdown, reboot), a handler is reset for them.
extern "C" void onBrokenPipe(int) {}

extern "C" void onExit()
{
    writeLastGaspRequest();
    removeHeldLockFiles();
}

} // namespace

void setLastGaspDescriptor(int descriptor)
{
    lockBoardWritesBy(WAIT_FOREVER);
    board_descriptor = descriptor;
    unlockBoardWrites();
}

void setLastGaspPortPath(const QByteArray &path)
{
    publishPath(board_path, path);
}

void setLastGaspRequest(const QByteArray &bytes)
{
    if (bytes.size() > LAST_GASP_REQUEST_CAPACITY)
        request.publish(nullptr, 0);
    else
        request.publish(bytes.constData(), bytes.size());
}

int readLastGaspRequest(char (&out)[LAST_GASP_REQUEST_CAPACITY])
{
    return request.read(out);
}

void setHeldLockFile(int slot, const QByteArray &path)
{
    if (slot < 0 || slot >= lastGaspLockSlots)
        return;
    publishPath(lock_paths[slot], path);
    lock_removed[slot] = false;
}

namespace {

// Writes the request to the board port's descriptor, going on with what it did not take at once until
// the deadline; when the port is closed, or its descriptor fails with an error (the device may be back
// under the same name), through the port's path, opened for the request alone and closed so the system
// sends what it took. True when the whole request was written.
bool writeRequestBy(long long deadline)
{
    char bytes[LAST_GASP_REQUEST_CAPACITY];
    const int size = request.read(bytes);
    if (size <= 0)
        return false;
    const int descriptor = board_descriptor;
    if (descriptor >= 0) {
        const DescriptorWrite result = writeToDescriptor(descriptor, bytes, std::size_t(size), deadline);
        // A full buffer is no error: another descriptor to the same port would not take it either.
        if (result.error == 0 || result.error == EAGAIN)
            return result.error == 0;
    }
    // The request whole again: its leading line end ends what a failed write may have left.
    const int own = openBoardPath();
    if (own < 0)
        return false;
    const bool whole = writeToDescriptor(own, bytes, std::size_t(size), deadline).error == 0;
    ::close(own);
    return whole;
}

} // namespace

void writeLastGaspRequest()
{
    const int saved_errno = errno;
    // The open descriptor gets the request line end first too: a line partly on the wire is finished
    // (the board refuses a cut command) and the RF-off follows whole. No wait: a handler ends the process.
    writeRequestBy(0);
    errno = saved_errno;
}

bool tryLockBoardWrites()
{
    bool unlocked = false;
    return board_writes_locked.compare_exchange_strong(unlocked, true, std::memory_order_acquire);
}

void unlockBoardWrites()
{
    board_writes_locked.store(false, std::memory_order_release);
}

bool writeLastGaspRequestWithin(int ms)
{
    const int saved_errno = errno;
    const long long deadline = monotonicNs() + ms * NS_PER_MS;
    // The lock's holders keep it for microseconds; one that keeps it past the deadline (a thread
    // stopped inside its write) costs this request, not the guard's bound.
    bool whole = false;
    if (lockBoardWritesBy(deadline)) {
        whole = writeRequestBy(deadline);
        unlockBoardWrites();
    }
    errno = saved_errno;
    return whole;
}

void removeHeldLockFiles()
{
    const int saved_errno = errno;
    for (int slot = 0; slot < lastGaspLockSlots; ++slot) {
        char path[PATH_MAX];
        if (!lock_removed[slot].exchange(true) && lock_paths[slot].read(path) > 0 && namesThisProcess(path))
            ::unlink(path);
    }
    errno = saved_errno;
}

void installLastGaspHandlers()
{
    stack_t stack = {};
    stack.ss_sp = alternate_stack;
    stack.ss_size = alternate_stack_size;
    const bool alternate = ::sigaltstack(&stack, nullptr) == 0;

    struct sigaction crash = {};
    crash.sa_handler = onCrashSignal;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = alternate ? SA_ONSTACK : 0;
    for (int signal_number : crash_signals)
        ::sigaction(signal_number, &crash, nullptr);

    struct sigaction pipe = {};
    pipe.sa_handler = onBrokenPipe;
    sigemptyset(&pipe.sa_mask);
    pipe.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &pipe, nullptr);

    std::atexit(onExit);
}
