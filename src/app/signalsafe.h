// Async-signal-safe building blocks: the monotonic clock, a short pause, the one loop that writes a buffer to
// a descriptor, and text built without allocation.

#ifndef SIGNALSAFE_H
#define SIGNALSAFE_H

#include <atomic>
#include <cstddef>
#include <cstring>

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

// Bytes that one thread replaces and any thread or signal handler reads whole: two copies and a count
// whose lowest bit says which one readers take. A change first turns readers to the second copy and
// rewrites the first, then turns them back and rewrites the second, so the copy a reader takes is never
// the one being written (a handler that interrupts the change on its own thread included); a reader on
// another thread that finds the count moved while it copied copies again.
template <int Capacity> class PublishedBytes
{
public:
    // One thread only (the one that replaces the value). An empty value clears it.
    void publish(const char *bytes, int size)
    {
        sequence.fetch_add(1, std::memory_order_acq_rel);
        std::atomic_thread_fence(std::memory_order_release);
        store(0, bytes, size);
        sequence.fetch_add(1, std::memory_order_acq_rel);
        std::atomic_thread_fence(std::memory_order_release);
        store(1, bytes, size);
    }

    // Copies the value into out (Capacity bytes) and returns its size, 0 when none is set.
    int read(char *out) const
    {
        int size = 0;
        for (int tries = 0; tries < read_tries; ++tries) {
            const unsigned before = sequence.load(std::memory_order_acquire);
            const Copy &copy = copies[before & 1];
            size = copy.size;
            if (size < 0 || size > Capacity)
                size = 0;
            std::memcpy(out, copy.bytes, std::size_t(size));
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before)
                break;
            size = 0;
        }
        return size;
    }

private:
    struct Copy
    {
        char bytes[Capacity];
        int size;
    };
    void store(int which, const char *bytes, int size)
    {
        copies[which].size = 0;
        if (size > 0)
            std::memcpy(copies[which].bytes, bytes, std::size_t(size));
        copies[which].size = size > 0 ? size : 0;
    }
    // A change takes microseconds and comes once per opening of a port: a reader that finds one under
    // way this often in a row finds no value.
    static constexpr int read_tries = 16;
    Copy copies[2] = {};
    std::atomic<unsigned> sequence{0};
};

#endif // SIGNALSAFE_H
