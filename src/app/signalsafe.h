// Async-signal-safe building blocks: the monotonic clock, a short pause, the one loop that writes a buffer to
// a descriptor, and text built without allocation.
#ifndef SIGNALSAFE_H
#define SIGNALSAFE_H

#include <cstddef>

// Everything here may be called from a signal handler or from a thread that must not wait for another
// (the stop guard): no allocation, no lock, only async-signal-safe system calls, errno left as it was.

// CLOCK_MONOTONIC in nanoseconds.
long long monotonicNs();
constexpr long long NS_PER_MS = 1000 * 1000;

// Sleeps this long (a signal may end it early).
void pauseNs(long long ns);

// The deadline of a write that waits as long as the descriptor needs.
constexpr long long WAIT_FOREVER = -1;

struct DescriptorWrite
{
    std::size_t written = 0;
    // 0: every byte written. EAGAIN: the descriptor took no more before the deadline. Otherwise the
    // errno of the write that failed (a pipe without a reader, a closed descriptor, a device gone).
    int error = 0;
};

// Writes size bytes, however the descriptor takes them: in parts, interrupted, full. While it is full
// (EAGAIN) it waits for room until deadlineNs (a monotonicNs() value; one already past, such as 0, waits
// not at all; WAIT_FOREVER as long as it takes). A descriptor that reports room but refuses the bytes
// again (a terminal whose write lock another write(2) holds) is tried again a millisecond later, never
// spun on.
DescriptorWrite writeToDescriptor(int descriptor, const char *bytes, std::size_t size, long long deadlineNs);

// A line of text in a buffer of its own, for a handler or the stop guard. What does not fit is cut off.
class SignalSafeText
{
public:
    SignalSafeText &add(const char *text);
    SignalSafeText &add(const char *bytes, std::size_t size);
    SignalSafeText &addNumber(long long number);
    const char *data() const { return bytes; }
    std::size_t size() const { return used; }

private:
    static constexpr std::size_t capacity = 256;
    char bytes[capacity] = {};
    std::size_t used = 0;
};

#endif // SIGNALSAFE_H
