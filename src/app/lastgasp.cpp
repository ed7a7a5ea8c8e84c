#include "lastgasp.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

// A request is a few bytes; a lock file path at most PATH_MAX.
constexpr int request_capacity = 64;
char request_bytes[request_capacity];
volatile std::sig_atomic_t request_size = 0;
volatile std::sig_atomic_t board_descriptor = -1;

char lock_paths[lastGaspLockSlots][PATH_MAX];
volatile std::sig_atomic_t lock_held[lastGaspLockSlots] = {};

// A descriptor that does not block may still take a request in pieces, or be interrupted: a few tries.
constexpr int write_tries = 4;

// Crash handlers run here, so a stack overflow still gets its RF-off out.
constexpr std::size_t alternate_stack_size = 64 * 1024;
alignas(16) char alternate_stack[alternate_stack_size];

const int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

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
    board_descriptor = descriptor;
}

void setLastGaspRequest(const QByteArray &bytes)
{
    // Emptied first and filled last, so a handler in between sees nothing or the whole request.
    request_size = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (bytes.size() > request_capacity)
        return;
    std::memcpy(request_bytes, bytes.constData(), std::size_t(bytes.size()));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    request_size = bytes.size();
}

void setHeldLockFile(int slot, const QByteArray &path)
{
    if (slot < 0 || slot >= lastGaspLockSlots)
        return;
    lock_held[slot] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path.isEmpty() || path.size() >= PATH_MAX)
        return;
    std::memcpy(lock_paths[slot], path.constData(), std::size_t(path.size()));
    lock_paths[slot][path.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    lock_held[slot] = 1;
}

void writeLastGaspRequest()
{
    const int descriptor = board_descriptor;
    const int size = request_size;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (descriptor < 0 || size <= 0)
        return;
    const int saved_errno = errno;
    int written = 0;
    for (int tries = 0; tries < write_tries && written < size; ++tries) {
        const ssize_t n = ::write(descriptor, request_bytes + written, std::size_t(size - written));
        if (n > 0)
            written += int(n);
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    errno = saved_errno;
}

void removeHeldLockFiles()
{
    const int saved_errno = errno;
    for (int slot = 0; slot < lastGaspLockSlots; ++slot) {
        if (!lock_held[slot])
            continue;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ::unlink(lock_paths[slot]);
        lock_held[slot] = 0;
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
