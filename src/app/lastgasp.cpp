#include "lastgasp.h"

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

// What the handlers share with the code that sets it; a handler may run on any thread (a crash) or in
// the middle of a change (a stop signal on the main thread), so these must never take a lock.
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need a lock-free int");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handlers need a lock-free bool");

// Each buffer is guarded by its size (or flag): emptied before the bytes change and set after, so a
// reader that sees it set sees the whole value.
// A request is a few bytes; a path at most PATH_MAX.
constexpr int request_capacity = 64;
char request_bytes[request_capacity];
std::atomic<int> request_size{0};
std::atomic<int> board_descriptor{-1};

char board_path[PATH_MAX];
std::atomic<bool> board_path_set{false};

char lock_paths[lastGaspLockSlots][PATH_MAX];
std::atomic<bool> lock_held[lastGaspLockSlots] = {};

// A descriptor that does not block may still take a request in pieces, or be interrupted: a few tries.
constexpr int write_tries = 4;

std::atomic<bool> board_writes_locked{false};

// The pause between tries of a holder of the board write lock, and of a thread that waits for it.
void pauseBriefly(long nanoseconds)
{
    const timespec pause = {0, nanoseconds};
    ::nanosleep(&pause, nullptr);
}
constexpr long lock_wait_pause_ns = 50 * 1000;
constexpr long write_retry_pause_ns = 1000 * 1000;

void lockBoardWrites()
{
    while (!tryLockBoardWrites())
        pauseBriefly(lock_wait_pause_ns);
}

long long monotonicMs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Crash handlers run here, so a stack overflow still gets its RF-off out.
constexpr std::size_t alternate_stack_size = 64 * 1024;
alignas(16) char alternate_stack[alternate_stack_size];

const int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Writes the request's bytes to the descriptor. False when the descriptor failed with an error (a
// full buffer, which takes nothing now, is no error: another descriptor to the same port would not
// take it either).
bool writeRequestTo(int descriptor, int size)
{
    int written = 0;
    for (int tries = 0; tries < write_tries && written < size; ++tries) {
        const ssize_t n = ::write(descriptor, request_bytes + written, std::size_t(size - written));
        if (n > 0)
            written += int(n);
        else if (n < 0 && errno != EINTR)
            return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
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

// Copies bytes into a buffer guarded by a flag (cleared first, set last); refuses what does not fit
// with its terminating zero.
void storePath(char *buffer, std::atomic<bool> &set, const QByteArray &path)
{
    set = false;
    if (path.isEmpty() || path.size() >= PATH_MAX)
        return;
    std::memcpy(buffer, path.constData(), std::size_t(path.size()));
    buffer[path.size()] = '\0';
    set = true;
}

} // namespace

void setLastGaspDescriptor(int descriptor)
{
    lockBoardWrites();
    board_descriptor = descriptor;
    unlockBoardWrites();
}

void setLastGaspPortPath(const QByteArray &path)
{
    storePath(board_path, board_path_set, path);
}

void setLastGaspRequest(const QByteArray &bytes)
{
    request_size = 0;
    if (bytes.size() > request_capacity)
        return;
    std::memcpy(request_bytes, bytes.constData(), std::size_t(bytes.size()));
    request_size = bytes.size();
}

void setHeldLockFile(int slot, const QByteArray &path)
{
    if (slot < 0 || slot >= lastGaspLockSlots)
        return;
    storePath(lock_paths[slot], lock_held[slot], path);
}

void writeLastGaspRequest()
{
    const int size = request_size;
    if (size <= 0)
        return;
    const int saved_errno = errno;
    // The open descriptor gets the request line end first too: a line partly on the wire is finished
    // (the board refuses a cut command) and the RF-off follows whole.
    const int descriptor = board_descriptor;
    if ((descriptor < 0 || !writeRequestTo(descriptor, size)) && board_path_set) {
        // Closed, or the descriptor is dead (the device may be back under the same name): the path is
        // opened for the request alone, not blocking, and closed so the system sends what it took.
        const int own = ::open(board_path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (own >= 0) {
            writeRequestTo(own, size);
            ::close(own);
        }
    }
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
    const int size = request_size;
    if (size <= 0)
        return false;
    const int saved_errno = errno;
    const long long deadline = monotonicMs() + ms;
    lockBoardWrites();
    int descriptor = board_descriptor;
    int own = -1;
    // The port is closed, or (as above) its descriptor is dead: the port's path, opened for the request.
    const auto openPath = [&own, &descriptor] {
        if (board_path_set)
            own = ::open(board_path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        descriptor = own;
    };
    if (descriptor < 0)
        openPath();
    int written = 0;
    while (descriptor >= 0 && written < size) {
        const ssize_t n = ::write(descriptor, request_bytes + written, std::size_t(size - written));
        if (n > 0) {
            written += int(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (monotonicMs() >= deadline)
                break;
            pauseBriefly(write_retry_pause_ns);
        } else if (own < 0 && written == 0) {
            openPath();
        } else {
            break;
        }
    }
    if (own >= 0)
        ::close(own);
    unlockBoardWrites();
    errno = saved_errno;
    return written == size;
}

void removeHeldLockFiles()
{
    const int saved_errno = errno;
    for (int slot = 0; slot < lastGaspLockSlots; ++slot) {
        if (!lock_held[slot])
            continue;
        if (namesThisProcess(lock_paths[slot]))
            ::unlink(lock_paths[slot]);
        lock_held[slot] = false;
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
