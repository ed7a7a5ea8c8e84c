// board_peer: a raw stand-in for the board, for the relay benchmarks. It makes a pseudo-terminal with a
// link at --link PATH and, told by lines on standard input, echoes what arrives, swallows it or streams
// bytes out, as fast as the pseudo-terminal goes: unlike sgsim it neither parses nor logs, so it does not
// bound what a relay in front of it can pass.
//
//   board_peer --link PATH [--relay DEVICE]
//
// With --relay it first passes everything through to DEVICE (sgsim's link), so a program can run its
// start-up against the simulator through the same link. Commands, each answered by one line on standard
// output once done:
//   echo        send back whatever arrives                       -> "echo"
//   sink N      swallow what arrives; report after N bytes       -> "sink" at once, "got N" then
//   answer N    as sink, and answer every line with "$OK\r\n"    -> "answer" at once, "got N" then
//   source N    send N bytes of text lines (ending "\r\n")       -> "sent N" (all handed to the pty)
// Ends on end of input, SIGTERM or SIGINT, removing its link.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

enum class Mode { Relay, Echo, Sink, Answer, Source };

volatile sig_atomic_t stopRequested = 0;
void onStop(int)
{
    stopRequested = 1;
}

void makeRaw(int fd)
{
    termios mode{};
    if (tcgetattr(fd, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(fd, TCSANOW, &mode);
    }
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Streamed bytes queued ahead of the pseudo-terminal. What arrives is always read at once, as a board's
// receiver does: a peer that stopped reading while its echo backs up would deadlock a relay that writes
// with blocking calls (socat), and the figures would measure the peer.
constexpr size_t pendingLimit = 1 << 16;

struct Outgoing
{
    std::string bytes;
    size_t head = 0; // bytes before it are written; erased in bulk, so a long queue costs no copying
    bool empty() const { return head == bytes.size(); }
    size_t size() const { return bytes.size() - head; }
    void append(const char *data, size_t n) { bytes.append(data, n); }
    // Writes what the descriptor takes now; false on a hard error.
    bool flush(int fd)
    {
        while (!empty()) {
            const ssize_t n = ::write(fd, bytes.data() + head, size());
            if (n > 0) {
                head += size_t(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == EIO))
                break; // EIO: nobody has the terminal open right now
            return n == 0;
        }
        if (head > (1 << 20) || empty()) {
            bytes.erase(0, head);
            head = 0;
        }
        return true;
    }
};

void answer(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    std::string link, relayPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--link"))
            link = argv[i + 1];
        else if (!std::strcmp(argv[i], "--relay"))
            relayPath = argv[i + 1];
    }
    if (link.empty()) {
        std::fprintf(stderr, "usage: board_peer --link PATH [--relay DEVICE]\n");
        return 2;
    }
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    std::signal(SIGPIPE, SIG_IGN);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("board_peer: pseudo-terminal");
        return 1;
    }
    // The slave stays open here too, so the master never reads a hang-up while the other side reopens.
    const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::perror("board_peer: slave");
        return 1;
    }
    makeRaw(slave);
    setNonBlocking(master);
    ::unlink(link.c_str());
    if (::symlink(ptsname(master), link.c_str()) != 0) {
        std::perror("board_peer: link");
        return 1;
    }

    int relay = -1;
    Mode mode = Mode::Echo;
    if (!relayPath.empty()) {
        relay = ::open(relayPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (relay < 0) {
            std::perror("board_peer: relay device");
            ::unlink(link.c_str());
            return 1;
        }
        makeRaw(relay);
        mode = Mode::Relay;
    }

    Outgoing toMaster, toRelay;
    long long sinkTarget = 0, sinkGot = 0, sourceLeft = 0, sourceTotal = 0;
    std::string command;
    const std::string sourceLine =
        "$SRC,1,0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n";
    char buffer[1 << 16];
    bool inputOpen = true;

    while (!stopRequested && inputOpen) {
        if (mode == Mode::Source && toMaster.size() < pendingLimit && sourceLeft > 0) {
            while (toMaster.size() < pendingLimit && sourceLeft > 0) {
                const size_t take = size_t(std::min<long long>(sourceLeft, (long long)sourceLine.size()));
                toMaster.append(sourceLine.data(), take);
                sourceLeft -= (long long)take;
            }
        }
        pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0},
                         {master, short(POLLIN | (toMaster.empty() ? 0 : POLLOUT)), 0},
                         {relay, short(relay < 0 ? 0 : (POLLIN | (toRelay.empty() ? 0 : POLLOUT))), 0}};
        if (::poll(fds, relay < 0 ? 2 : 3, 1000) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                inputOpen = false;
            command.append(buffer, size_t(std::max<ssize_t>(n, 0)));
            for (size_t end; (end = command.find('\n')) != std::string::npos; command.erase(0, end + 1)) {
                const std::string line = command.substr(0, end);
                if (line == "echo") {
                    mode = Mode::Echo;
                    if (relay >= 0) {
                        ::close(relay);
                        relay = -1;
                    }
                    answer("echo");
                } else if (line.rfind("sink ", 0) == 0) {
                    mode = Mode::Sink;
                    sinkTarget = std::atoll(line.c_str() + 5);
                    sinkGot = 0;
                    answer("sink");
                } else if (line.rfind("answer ", 0) == 0) {
                    mode = Mode::Answer;
                    sinkTarget = std::atoll(line.c_str() + 7);
                    sinkGot = 0;
                    answer("answer");
                } else if (line.rfind("source ", 0) == 0) {
                    mode = Mode::Source;
                    sourceTotal = sourceLeft = std::atoll(line.c_str() + 7);
                } else {
                    answer("unknown " + line);
                }
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                switch (mode) {
                case Mode::Relay:
                    toRelay.append(buffer, size_t(n));
                    break;
                case Mode::Echo:
                    toMaster.append(buffer, size_t(n));
                    break;
                case Mode::Answer:
                    // A board's short reply to each request line.
                    for (ssize_t i = 0; i < n; ++i)
                        if (buffer[i] == '\n')
                            toMaster.append("$OK\r\n", 5);
                    [[fallthrough]];
                case Mode::Sink:
                    sinkGot += n;
                    if (sinkTarget > 0 && sinkGot >= sinkTarget) {
                        answer("got " + std::to_string(sinkGot));
                        sinkTarget = 0;
                    }
                    break;
                case Mode::Source:
                    break; // streaming out only: what comes in is dropped
                }
            }
        }
        if (relay >= 0 && (fds[2].revents & POLLIN)) {
            const ssize_t n = ::read(relay, buffer, sizeof buffer);
            if (n > 0)
                toMaster.append(buffer, size_t(n));
        }
        if (!toMaster.flush(master) || (relay >= 0 && !toRelay.flush(relay)))
            break;
        if (mode == Mode::Source && sourceTotal > 0 && sourceLeft == 0 && toMaster.empty()) {
            answer("sent " + std::to_string(sourceTotal));
            sourceTotal = 0;
        }
    }
    ::unlink(link.c_str());
    return 0;
}
