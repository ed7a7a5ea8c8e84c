#include "consolebuffer.h"

#include "quitsignals.h"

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
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

struct ConsoleBuffer::State
{
    State(int fd, int lines, int bytes) : descriptor(fd), maxLines(lines), maxBytes(bytes) {}

    const int descriptor;
    const int maxLines;
    const int maxBytes;

    // Held only to add or take lines, never during a write.
    std::mutex mutex;
    std::condition_variable linesWaiting;
    std::condition_variable linesDone;
    std::deque<QByteArray> lines;
    qint64 bytes = 0;
    quint64 dropped = 0;
    // Lines appended so far, and how many of them the writer has finished with (written, dropped or
    // refused): a flush waits for the second to reach the first.
    quint64 appended = 0;
    quint64 done = 0;
    bool stopping = false;
};

namespace {

// Writes all bytes, however the descriptor takes them. A descriptor that another process made
// non-blocking (a terminal's open file is shared) is waited for, not spun on. False when the console
// refuses them for good (a pipe without a reader, a closed descriptor): they are given up.
bool writeAll(int descriptor, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.constData() + at, std::size_t(bytes.size() - at));
        if (n > 0) {
            at += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{descriptor, POLLOUT, 0};
            ::poll(&writable, 1, -1);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

void drain(const std::shared_ptr<ConsoleBuffer::State> &state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->linesWaiting.wait(lock, [&] { return state->stopping || !state->lines.empty(); });
        if (state->lines.empty())
            return;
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
        lock.unlock();
        writeAll(state->descriptor, out);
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
    }
    state->linesWaiting.notify_one();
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
    }
    state->linesWaiting.notify_one();
}

bool ConsoleBuffer::flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    const quint64 target = state->appended;
    return state->linesDone.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                                     [&] { return state->done >= target; });
}

namespace {

using Clock = std::chrono::steady_clock;

// Lives until the process ends: the writer and late messages (from Qt's own global destructors) may
// still use it while exit() runs, so it is never destroyed; held by a static, not a leak.
ConsoleBuffer *console = nullptr;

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
    console->flush(int(left.count()));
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
    console->append(std::move(bytes));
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
