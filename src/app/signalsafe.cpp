// The async-signal-safe clock, pause, descriptor write loop and text builder.

#include "signalsafe.h"

#include <cerrno>
#include <ctime>

#include <poll.h>
#include <unistd.h>

long long monotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 * NS_PER_MS + now.tv_nsec;
}

void pauseNs(long long ns)
{
    if (ns <= 0)
        return;
    const int saved_errno = errno;
    const timespec pause = {static_cast<time_t>(ns / (1000 * NS_PER_MS)),
                            static_cast<long>(ns % (1000 * NS_PER_MS))};
    ::nanosleep(&pause, nullptr);
    errno = saved_errno;
}

namespace {

// A refused write right after poll reported room: the pause before the next try.
constexpr long long refused_retry_ns = NS_PER_MS;

// poll's timeout for what is left until the deadline, rounded up so the wait never ends before it.
int pollTimeoutMs(long long deadlineNs)
{
    if (deadlineNs == WAIT_FOREVER)
        return -1;
    const long long left = deadlineNs - monotonicNs();
    if (left <= 0)
        return 0;
    const long long ms = (left + NS_PER_MS - 1) / NS_PER_MS;
    return ms > 1000 * 1000 ? 1000 * 1000 : int(ms);
}

} // namespace

DescriptorWrite writeToDescriptor(int descriptor, const char *bytes, std::size_t size, long long deadlineNs)
{
    const int saved_errno = errno;
    DescriptorWrite result;
    bool room_reported = false;
    while (result.written < size) {
        const ssize_t n = ::write(descriptor, bytes + result.written, size - result.written);
        if (n > 0) {
            result.written += std::size_t(n);
            room_reported = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const bool time_left = deadlineNs == WAIT_FOREVER || monotonicNs() < deadlineNs;
            if (!time_left) {
                result.error = EAGAIN;
                break;
            }
            if (room_reported) {
                // Room, yet refused: a lock the descriptor's driver holds for another write(2).
                const long long left =
                    deadlineNs == WAIT_FOREVER ? refused_retry_ns : deadlineNs - monotonicNs();
                pauseNs(left < refused_retry_ns ? left : refused_retry_ns);
                room_reported = false;
                continue;
            }
            pollfd writable{descriptor, POLLOUT, 0};
            const int ready = ::poll(&writable, 1, pollTimeoutMs(deadlineNs));
            room_reported = ready > 0;
            continue;
        }
        // write(2) returns 0 only for no bytes; anything else is the descriptor's failure.
        result.error = n == 0 ? EIO : errno;
        break;
    }
    errno = saved_errno;
    return result;
}

SignalSafeText &SignalSafeText::add(const char *bytes_in, std::size_t size)
{
    for (std::size_t i = 0; i < size && used < capacity; ++i)
        bytes[used++] = bytes_in[i];
    return *this;
}

SignalSafeText &SignalSafeText::add(const char *text)
{
    std::size_t size = 0;
    while (text[size] != '\0')
        ++size;
    return add(text, size);
}

SignalSafeText &SignalSafeText::addNumber(long long number)
{
    char digits[24];
    std::size_t count = 0;
    const bool negative = number < 0;
    // Digits from the last, in the negative range, which holds every value.
    long long rest = negative ? number : -number;
    do {
        digits[count++] = char('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative)
        add("-", 1);
    while (count > 0)
        add(&digits[--count], 1);
    return *this;
}
