// The console buffer, its writer thread and the program's console handler on top of it.

#include "consolebuffer.h"

#include "quitsignals.h"
#include "signalsafe.h"

#include <QDebug>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

struct ConsoleBuffer::State
{
    State(int fd, int lines, int bytes) : descriptor(fd), maxLines(lines), maxBytes(bytes) {}
    ~State()
    {
        if (wake >= 0)
            ::close(wake);
    }

    const int descriptor;
    const int maxLines;
    const int maxBytes;

    // Held only to add or take lines, never during a write or a wait for the writer's wake-up.
    std::mutex mutex;
    std::condition_variable linesDone;
    std::deque<QByteArray> lines;
    qint64 bytes = 0;
    quint64 dropped = 0;
    // Lines appended so far, and how many of them the writer has finished with (written, dropped or
    // refused): a flush waits for the second to reach the first.
    quint64 appended = 0;
    quint64 done = 0;
    bool stopping = false;
    int flushesWaiting = 0;

    // The writer sleeps in poll(2) on this eventfd, which a write(2) wakes: a handler or the stop guard
    // may wake it too. Written only when the writer waits (wakePending tells it is woken already).
    int wake = -1;
    enum class Writer { busy, idle, gathering };
    Writer writer = Writer::busy;
    bool wakePending = false;

    // The lock-free side door: bytes are only ever added behind what is there, then published through
    // the count, so the writer never reads a byte that is still being written.
    char unlocked[CONSOLE_UNLOCKED_BYTES] = {};
    std::atomic<int> unlockedAdded{0};
    std::atomic<int> unlockedWritten{0};
    int unlockedTaken = 0; // the writer's own
};

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the side door needs a lock-free int");

// How often waitUnlockedWritten looks whether the writer is done.
constexpr long long unlocked_check_ns = NS_PER_MS;

void wakeWriter(ConsoleBuffer::State &state)
{
    const std::uint64_t one = 1;
    // A full counter only means a wake-up is pending already.
    (void)!::write(state.wake, &one, sizeof one);
}

// Waits for a wake-up, at most timeoutMs (-1: as long as it takes), and takes it.
void waitForWake(ConsoleBuffer::State &state, int timeoutMs)
{
    pollfd woken{state.wake, POLLIN, 0};
    while (::poll(&woken, 1, timeoutMs) < 0 && errno == EINTR) {
    }
    std::uint64_t count = 0;
    (void)!::read(state.wake, &count, sizeof count);
}

// False when the console refuses the bytes for good (a pipe without a reader, a closed descriptor):
// they are given up. A descriptor another process made non-blocking (a terminal's open file is
// shared) is waited for, not spun on.
bool writeAll(int descriptor, const QByteArray &bytes)
{
    return writeToDescriptor(descriptor, bytes.constData(), std::size_t(bytes.size()), WAIT_FOREVER).error ==
           0;
}

// Under the lock: the writer is told of lines when it waits, once.
bool wakeNeeded(ConsoleBuffer::State &state)
{
    using Writer = ConsoleBuffer::State::Writer;
    if (state.wakePending)
        return false;
    const bool halfFull =
        std::size_t(state.lines.size()) * 2 > std::size_t(state.maxLines) || state.bytes * 2 > state.maxBytes;
    const bool wanted = state.writer == Writer::idle || (state.writer == Writer::gathering && halfFull);
    state.wakePending = wanted;
    return wanted;
}

void drain(const std::shared_ptr<ConsoleBuffer::State> &state)
{
    using Writer = ConsoleBuffer::State::Writer;
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        const int unlockedAdded = state->unlockedAdded.load(std::memory_order_acquire);
        if (state->lines.empty() && unlockedAdded == state->unlockedTaken) {
            if (state->stopping)
                return;
            state->writer = Writer::idle;
            lock.unlock();
            waitForWake(*state, -1);
            lock.lock();
            state->wakePending = false;
            // The first line of a burst: the rest of it gathers, unless someone waits for the console.
            if (state->flushesWaiting == 0 && !state->stopping) {
                state->writer = Writer::gathering;
                lock.unlock();
                waitForWake(*state, CONSOLE_GATHER_MS);
                lock.lock();
                state->wakePending = false;
            }
            state->writer = Writer::busy;
            continue;
        }
        // The count goes where the dropped lines were: after what was written before them, before the
        // lines that came after them.
        QByteArray out;
        if (state->dropped > 0)
            out = QByteArray::number(state->dropped) + " console lines dropped\n";
        state->dropped = 0;
        for (const QByteArray &line : state->lines)
            out += line;
        state->lines.clear();
        state->bytes = 0;
        const quint64 taken = state->appended;
        out.append(state->unlocked + state->unlockedTaken, unlockedAdded - state->unlockedTaken);
        state->unlockedTaken = unlockedAdded;
        lock.unlock();
        writeAll(state->descriptor, out);
        state->unlockedWritten.store(unlockedAdded, std::memory_order_release);
        lock.lock();
        state->done = taken;
        state->linesDone.notify_all();
    }
}

} // namespace

ConsoleBuffer::ConsoleBuffer(int descriptor, int maxLines, int maxBytes)
    : state(std::make_shared<State>(descriptor, maxLines, maxBytes))
{
}

ConsoleBuffer::~ConsoleBuffer()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->stopping = true;
        state->wakePending = true;
    }
    wakeWriter(*state);
}

bool ConsoleBuffer::start()
{
    // The thread inherits the mask it is started with: the stop signals' handler runs on the main
    // thread only (quitsignals.h), and a console that lost its reader gives the writer an error, not
    // a signal.
    sigset_t previous;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &previous);
    blockTerminationSignals();
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
    if (state->wake < 0)
        state->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wake < 0)
        return false;
    bool started = true;
    try {
        std::thread(drain, state).detach();
    } catch (const std::system_error &) {
        started = false;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

void ConsoleBuffer::append(QByteArray line)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->bytes += line.size();
        state->lines.push_back(std::move(line));
        ++state->appended;
        while (state->lines.size() > 1 &&
               (state->lines.size() > std::size_t(state->maxLines) || state->bytes > state->maxBytes)) {
            state->bytes -= state->lines.front().size();
            state->lines.pop_front();
            ++state->dropped;
        }
        wake = wakeNeeded(*state);
    }
    // Outside the lock: the writer it wakes finds it free.
    if (wake)
        wakeWriter(*state);
}

bool ConsoleBuffer::flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    const quint64 target = state->appended;
    if (state->done >= target)
        return true;
    // The writer takes the lines at once, without gathering more.
    ++state->flushesWaiting;
    const bool wake = !state->wakePending && state->writer != State::Writer::busy;
    state->wakePending = state->wakePending || wake;
    lock.unlock();
    if (wake)
        wakeWriter(*state);
    lock.lock();
    const bool done =
        state->linesDone.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                                  [&] { return state->done >= target; });
    --state->flushesWaiting;
    return done;
}

bool ConsoleBuffer::appendUnlocked(const char *bytes, int size)
{
    const int at = state->unlockedAdded.load(std::memory_order_relaxed);
    if (size < 0 || size > CONSOLE_UNLOCKED_BYTES - at)
        return false;
    std::memcpy(state->unlocked + at, bytes, std::size_t(size));
    state->unlockedAdded.store(at + size, std::memory_order_release);
    // Always: a write(2) takes no lock, and these lines are few.
    wakeWriter(*state);
    return true;
}

bool ConsoleBuffer::waitUnlockedWritten(int timeoutMs)
{
    const long long deadline = monotonicNs() + timeoutMs * NS_PER_MS;
    const int added = state->unlockedAdded.load(std::memory_order_relaxed);
    while (state->unlockedWritten.load(std::memory_order_acquire) < added) {
        const long long left = deadline - monotonicNs();
        if (left <= 0)
            return false;
        pauseNs(left < unlocked_check_ns ? left : unlocked_check_ns);
    }
    return true;
}

namespace {

using Clock = std::chrono::steady_clock;

// Lives until the process ends: the writer and late messages (from Qt's own global destructors) may
// still use it while exit() runs, so it is never destroyed; held by a static, not a leak.
// Atomic: the stop guard's thread reads it.
std::atomic<ConsoleBuffer *> console{nullptr};

// Set by the first exit flush: from then on every wait for the console ends by this time.
std::atomic<bool> exit_flush_begun{false};
Clock::time_point exit_flush_deadline;
std::once_flag exit_flush_once;

void flushWithinExitBound()
{
    std::call_once(exit_flush_once, [] {
        exit_flush_deadline = Clock::now() + std::chrono::milliseconds(CONSOLE_EXIT_FLUSH_MS);
        exit_flush_begun = true;
    });
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(exit_flush_deadline - Clock::now());
    console.load()->flush(int(left.count()));
}

void writeConsoleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // As Qt's own handler: the message pattern's text, nothing when the pattern gives none, cut at a
    // NUL byte (it prints with "%s"), one line end.
    const QString formatted = qFormatLogMessage(type, context, message);
    if (formatted.isNull())
        return;
    QByteArray bytes = formatted.toLocal8Bit();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    bytes += '\n';
    console.load()->append(std::move(bytes));
    // Qt aborts after a fatal message, and the line says why (our choice: it waits the exit flush's
    // bound before the abort's last gasp); after the exit flush nothing else would write the line.
    if (type == QtFatalMsg || exit_flush_begun)
        flushWithinExitBound();
}

extern "C" void flushConsoleOnExit()
{
    flushConsoleAtExit();
}

} // namespace

bool installConsoleBuffer()
{
    if (console)
        return true;
    auto *buffer = new ConsoleBuffer(STDERR_FILENO);
    if (!buffer->start()) {
        delete buffer;
        qDebug() << "Console writer thread unavailable; console lines are written directly";
        return false;
    }
    console = buffer;
    qInstallMessageHandler(writeConsoleMessage);
    // Registered before the exit hook that writes RF off (installLastGaspHandlers), so it runs after it.
    std::atexit(flushConsoleOnExit);
    return true;
}

void flushConsoleAtExit()
{
    if (console)
        flushWithinExitBound();
}

bool appendToConsoleUnlocked(const char *bytes, int size)
{
    ConsoleBuffer *const buffer = console.load();
    return buffer && buffer->appendUnlocked(bytes, size);
}

bool waitForConsoleUnlocked(int timeoutMs)
{
    ConsoleBuffer *const buffer = console.load();
    return buffer && buffer->waitUnlockedWritten(timeoutMs);
}
