// sgsim: a stand-in for the signal-generator board on a pseudo-terminal. Answers one reply line per
// request line from its own board state, logs every request with a time stamp, and injects faults
// on command (see README.md).

#include "board.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Written only by onSignal; the main loop tests it on every pass. volatile sig_atomic_t makes the
// handler's single store visible to that test.
volatile std::sig_atomic_t stopRequested = 0;

// Output bytes due but not yet taken by the pseudo-terminal beyond which no request is read.
constexpr std::size_t UNSENT_OUTPUT_MAX = 64 * 1024;

void onSignal(int)
{
    stopRequested = 1;
}

// Monotonic time, so changes to the wall clock never move due times or log stamps.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Bytes as one printable log field: backslash escapes for \, CR, LF, tab and every other
// non-printable byte.
std::string escape(const std::string &bytes)
{
    // A request "$FCG,1" followed by CR LF is logged with a literal \r\n at its end, and a byte
    // 0xff as \xff, so each log entry stays on one line.
    std::string text;
    for (unsigned char c : bytes) {
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                text += hex;
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text;
}

// The reverse of escape(), for texts given on the control interface.
std::string unescape(const std::string &text)
{
    // A trailing lone backslash is kept; "\x" without two hex digits after it gives a plain "x";
    // any other escaped character, a backslash included, stands for itself. "\r\n" gives CR LF.
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r')
            bytes += '\r';
        else if (c == 'n')
            bytes += '\n';
        else if (c == 't')
            bytes += '\t';
        else if (c == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // i += 2 together with the loop's ++i steps past both hex digits.
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            bytes += c;
    }
    return bytes;
}

struct Options
{
    // Path of the symbolic link to the terminal; main stops with usage when it is missing.
    std::string link;
    std::string channel = "1";
    // Empty: nothing is logged.
    std::string logPath;
    std::string controlPath;
    std::vector<std::string> commands; // control commands applied at start
};

void usage()
{
    std::fprintf(
        stderr,
        "usage: sgsim --link PATH [--channel CH] [--log FILE] [--control FIFO|-]\n"
        "             [--firmware A.B.C.D] [--pa-type N] [--latency MS] [--do COMMAND]...\n"
        "Creates a pseudo-terminal with a symbolic link at PATH and answers board requests on it.\n"
        "Control commands (--do, or one per line on the control FIFO / standard input):\n"
        "  silent N | err KEYWORD [N] | reply KEYWORD TEXT | chunks N MS | junk TEXT | junk-every MS TEXT\n"
        "  double [TEXT]\n"
        "  status HEX | error HEX | rf-off | reset | unplug [MS] | plug | firmware A.B.C.D [FIELD]\n"
        "  patype N | identity MANUFACTURER,MODEL[,SERIAL] | latency MS | sweep-point-ms MS | steady [0|1]\n"
        "  stall [0|1]\n"
        "  quit\n");
}

class Simulator
{
public:
    // Faults start disarmed; startup commands from the options arm them in run().
    explicit Simulator(const Options &options) : options(options), board(options.channel) {}

    int run();

private:
    // A piece of reply or junk bytes and the monotonic time from which it may be written.
    struct Output
    {
        double due;
        std::string bytes;
    };

    bool plug();
    void unplug();
    void logLine(const char *tag, const std::string &text);
    void handleBytes(const std::string &bytes);
    void handleRequest(const std::string &line);
    void schedule(const std::string &bytes, double delaySeconds, bool continuesPrevious = false);
    void control(const std::string &line);
    bool openControl();
    void flushDue(double now);
    void writePending();
    void cleanUp();

    Options options;
    Board board;
    // Log stamps and the board's clock both count seconds from this moment.
    double startTime = monotonicSeconds();
    FILE *log = nullptr;
    int master = -1;
    int slave = -1; // held open so the master never sees a hang-up while no client is attached
    int controlFd = -1;
    // Set only when openControl created the FIFO; cleanUp then removes it, while a path that
    // already existed is left alone.
    bool controlIsFifoWeMade = false;
    // Control bytes received so far without their newline.
    std::string controlBuffer;
    // Request bytes received so far; cleared at each line end and by unplug.
    std::string input;
    bool absorbLineFeed = false; // a "\r" ended the last line; a "\n" right after it belongs to it
    std::deque<Output> outputs;  // in due order
    // Due time of the last queued piece; the next reply is never due before it.
    double lastDue = 0;
    std::string pending; // due bytes the pseudo-terminal has not taken yet
    // Monotonic time of a timed replug, or -1 when none is set.
    double replugAt = -1;
    bool quit = false;

    // Faults armed for the coming requests.
    int silentRequests = 0;
    // Number of ERR replies still to give, per keyword.
    std::map<std::string, int> errorReplies;
    // Verbatim replies per keyword, given first in, first out.
    std::map<std::string, std::deque<std::string>> scriptedReplies;
    // Splits the next reply into this many pieces when above 1, chunkDelayMs apart.
    int chunkCount = 0;
    int chunkDelayMs = 0;
    bool doubleNext = false;
    std::string doubleText;
    int latencyMs = 0;
    // Gap between consecutive sweep lines.
    int sweepPointMs = 2;
    int junkEveryMs = 0; // unsolicited text repeated at this interval while above 0
    std::string junkText;
    double nextJunkAt = 0;
};

void Simulator::logLine(const char *tag, const std::string &text)
{
    if (!log)
        return;
    // Tab-separated fields: seconds since start, tag (REQ, EVT, CTL or BAD) and text. Each line is
    // flushed, so a driver reading the log sees it at once.
    std::fprintf(log, "%.6f\t%s\t%s\n", monotonicSeconds() - startTime, tag, text.c_str());
    std::fflush(log);
}

// Makes a fresh pseudo-terminal pair and points the link at its slave; false on any failure, which
// ends run().
bool Simulator::plug()
{
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("sgsim: pseudo-terminal");
        return false;
    }
    const std::string slaveName = ptsname(master);
    slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::perror("sgsim: pseudo-terminal slave");
        return false;
    }
    termios mode{};
    tcgetattr(slave, &mode);
    // Raw mode, so neither CR, LF nor control bytes are translated or echoed on either side.
    cfmakeraw(&mode);
    cfsetispeed(&mode, B115200);
    cfsetospeed(&mode, B115200);
    tcsetattr(slave, TCSANOW, &mode);
    // The master is non-blocking: reads and writes in the loop return at once instead of stalling
    // it.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    // Replace the link in one step, so a client never sees a missing or half-made link.
    const std::string temporary = options.link + ".sgsim-new";
    ::unlink(temporary.c_str());
    // rename replaces an existing link at the same path in one step.
    if (::symlink(slaveName.c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), options.link.c_str()) != 0) {
        std::fprintf(stderr, "sgsim: cannot create link %s: %s\n", options.link.c_str(),
                     std::strerror(errno));
        return false;
    }
    logLine("EVT", "plugged " + slaveName);
    std::fprintf(stderr, "sgsim: %s -> %s (channel %s)\n", options.link.c_str(), slaveName.c_str(),
                 options.channel.c_str());
    return true;
}

// Drops everything in flight: a partial request and queued and unsent output, so nothing from
// before the unplug reaches the next terminal. Removing the link makes the device path vanish for
// clients.
void Simulator::unplug()
{
    // A second unplug does nothing.
    if (master < 0)
        return;
    ::unlink(options.link.c_str());
    ::close(master);
    ::close(slave);
    master = slave = -1;
    input.clear();
    pending.clear();
    outputs.clear();
    absorbLineFeed = false;
    logLine("EVT", "unplugged");
}

// Queues bytes delaySeconds from now, or from the previous piece when they continue it (the next
// chunk of a reply, the next sweep line).
void Simulator::schedule(const std::string &bytes, double delaySeconds, bool continuesPrevious)
{
    // The board works through its requests one after the other: a reply's delay starts once the reply
    // before it has gone, so a burst of requests keeps it busy for the sum of their latencies, and
    // replies never overtake each other.
    const double base = continuesPrevious ? lastDue : std::max(monotonicSeconds(), lastDue);
    // With 100 ms latency, two requests read together at time t get dues t + 0.1 and t + 0.2; a
    // chunk continuing at 20 ms gets lastDue + 0.02.
    const double due = base + delaySeconds;
    lastDue = due;
    outputs.push_back({due, bytes});
}

void Simulator::handleBytes(const std::string &bytes)
{
    // Bytes may arrive split across reads or several requests at once; input carries the partial
    // line from one call to the next.
    for (char c : bytes) {
        // "\r\n" counts as one terminator: the "\n" is dropped instead of ending a second, empty
        // request.
        if (c == '\n' && absorbLineFeed) {
            absorbLineFeed = false;
            continue;
        }
        absorbLineFeed = false;
        input += c;
        // Requests end with "\n"; a lone "\r" also ends one, for terminals that send it on Enter.
        if (c == '\n' || c == '\r') {
            absorbLineFeed = c == '\r';
            // The line keeps its terminator, so the log shows exactly what ended it.
            const std::string line = input;
            input.clear();
            handleRequest(line);
        }
    }
}

void Simulator::handleRequest(const std::string &raw)
{
    // Every line is logged before any fault applies. Precedence after that: silence, then a
    // scripted reply, then a forced error, then the board.
    logLine("REQ", escape(raw));
    std::string line = raw;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // A line of terminators only gets no reply and uses up no silent count.
    if (line.empty())
        return;
    // Silenced requests never reach the board, so its time, lock loop and noise stay where they
    // are for them.
    if (silentRequests > 0) {
        --silentRequests;
        logLine("EVT", "silent");
        return;
    }

    // "$FCG,1" gives "FCG". Without a comma find returns npos, and npos - 1 is the largest size,
    // so the rest of the line is taken. A line without '$' has an empty keyword.
    const std::string keyword = line[0] == '$' ? line.substr(1, line.find(',') - 1) : std::string();
    std::vector<std::string> lines;
    bool streamed = false;
    std::string text;
    auto scripted = scriptedReplies.find(keyword);
    if (scripted != scriptedReplies.end() && !scripted->second.empty()) {
        // Scripted text goes out verbatim, with no "\r\n" added, so the script carries its own
        // terminator, e.g. \r\n in the control line. The board is not consulted.
        text = scripted->second.front();
        scripted->second.pop_front();
    } else if (errorReplies[keyword] > 0) {
        --errorReplies[keyword];
        // The forced error names this board's channel, whatever channel the request named.
        text = "$" + keyword + "," + board.channel() + ",ERR\r\n";
    } else {
        // The board's time is seconds since start, the same scale as the log stamps.
        Board::Answer answer = board.handle(line, monotonicSeconds() - startTime);
        streamed = answer.streamed;
        for (const std::string &replyLine : answer.lines)
            lines.push_back(replyLine + "\r\n");
        if (!streamed)
            for (const std::string &replyLine : lines)
                text += replyLine;
    }

    const double latency = latencyMs / 1000.0;
    // The first sweep line comes after the latency, each further one sweepPointMs after the
    // previous. A sweep neither uses nor uses up an armed double or chunking.
    if (streamed) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            schedule(lines[i], i == 0 ? latency : sweepPointMs / 1000.0, i > 0);
        return;
    }
    if (doubleNext) {
        // Without a text the whole reply is sent twice; with one, that text follows the reply
        // instead.
        text += doubleText.empty() ? text : doubleText;
        doubleNext = false;
    }
    // Ceiling division gives equal pieces and a shorter last one: 10 bytes in 4 chunks are 3, 3, 3
    // and 1 bytes, and 10 bytes in 6 chunks come out as five 2-byte pieces. Chunking stays armed
    // until a reply of at least two bytes uses it.
    if (chunkCount > 1 && text.size() > 1) {
        const std::size_t pieces = std::min<std::size_t>(chunkCount, text.size());
        const std::size_t size = (text.size() + pieces - 1) / pieces;
        for (std::size_t i = 0, at = 0; at < text.size(); ++i, at += size)
            schedule(text.substr(at, size), i == 0 ? latency : chunkDelayMs / 1000.0, i > 0);
        chunkCount = 0;
        return;
    }
    schedule(text, latency);
}

void Simulator::control(const std::string &rawLine)
{
    std::string line = rawLine;
    // Trailing CR and spaces are cut, so lines from a writer that ends them with CRLF work.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (line.empty() || line[0] == '#')
        return;
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    // rest is everything after the command word; junk, double, status and error use it unsplit.
    std::getline(words >> std::ws, rest);
    std::istringstream args(rest);
    bool good = true;

    if (command == "silent") {
        // silent sets the count; it does not add to an armed one.
        good = static_cast<bool>(args >> silentRequests);
    } else if (command == "err") {
        std::string keyword;
        int count = 1;
        good = static_cast<bool>(args >> keyword);
        // A failed extraction stores 0 in count, hence the default is put back: "err FCG" arms one
        // error, "err FCG 3" three, and repeated commands add up.
        if (!(args >> count))
            count = 1;
        if (good)
            errorReplies[keyword] += count;
    } else if (command == "reply") {
        std::string keyword;
        good = static_cast<bool>(args >> keyword);
        std::string text;
        // The reply text is everything after the keyword, inner spaces included, unescaped here
        // once.
        std::getline(args >> std::ws, text);
        if (good)
            scriptedReplies[keyword].push_back(unescape(text));
    } else if (command == "chunks") {
        good = static_cast<bool>(args >> chunkCount >> chunkDelayMs);
    } else if (command == "junk") {
        // junk waits behind any replies still queued, and is dropped while unplugged.
        if (master >= 0)
            schedule(unescape(rest), 0);
    } else if (command == "junk-every") {
        good = static_cast<bool>(args >> junkEveryMs);
        std::string text;
        std::getline(args >> std::ws, text);
        junkText = unescape(text);
        // The first repetition comes one interval after the command; "junk-every 0" stops it.
        nextJunkAt = monotonicSeconds() + junkEveryMs / 1000.0;
    } else if (command == "double") {
        doubleNext = true;
        doubleText = unescape(rest);
    } else if (command == "status" || command == "error") {
        char *end = nullptr;
        // The whole rest must be hex without spaces: "status 5" makes the status query answer 5
        // until a reset.
        const unsigned long word = std::strtoul(rest.c_str(), &end, 16);
        good = !rest.empty() && *end == '\0';
        if (good && command == "status")
            board.setStatusWord(static_cast<uint32_t>(word));
        else if (good)
            board.setErrorWord(static_cast<uint32_t>(word));
    } else if (command == "steady") {
        int on = 1;
        // steady without an argument turns steady on.
        if (!(args >> on))
            on = 1;
        board.setSteady(on != 0);
    } else if (command == "rf-off") {
        board.setRfOff();
    } else if (command == "reset") {
        board.simulateReset();
    } else if (command == "unplug") {
        int ms = -1;
        if (!(args >> ms))
            ms = -1;
        unplug();
        // Without a time the board stays unplugged until "plug"; with one, the main loop replugs
        // when that time comes.
        replugAt = ms >= 0 ? monotonicSeconds() + ms / 1000.0 : -1;
    } else if (command == "plug") {
        // Cancels any timed replug; plugging again while plugged does nothing.
        replugAt = -1;
        if (master < 0)
            good = plug();
    } else if (command == "firmware") {
        std::array<int, 4> version{};
        char dot = 0;
        // Each separator is read as one character, so any non-space character between the numbers
        // passes. A malformed version changes nothing; FIELD changes only when given.
        good = static_cast<bool>(args >> version[0] >> dot >> version[1] >> dot >> version[2] >> dot >>
                                 version[3]);
        std::string field;
        if (good) {
            board.setFirmware(version);
            if (args >> field)
                board.setFirmwareField(field);
        }
    } else if (command == "patype") {
        int type = 0;
        good = static_cast<bool>(args >> type);
        if (good)
            board.setPaType(type);
    } else if (command == "identity") {
        std::vector<std::string> parts;
        std::stringstream fields(rest);
        std::string part;
        while (std::getline(fields, part, ','))
            parts.push_back(part);
        // Split on commas only, spaces kept; with two fields the serial is empty, which leaves it
        // out of the IDN reply.
        good = parts.size() == 2 || parts.size() == 3;
        if (good)
            board.setIdentity({parts[0], parts[1], parts.size() == 3 ? parts[2] : std::string()});
    } else if (command == "latency") {
        good = static_cast<bool>(args >> latencyMs);
    } else if (command == "stall") {
        // The board takes no bytes: the terminal's output is held as a board's flow control would hold
        // the sender, so the program's writes stay with it (its own buffer) until "stall 0".
        int on = 1;
        if (!(args >> on))
            on = 1;
        // Fails while unplugged, as tcflow needs the slave.
        good = slave >= 0 && ::tcflow(slave, on ? TCOOFF : TCOON) == 0;
    } else if (command == "sweep-point-ms") {
        good = static_cast<bool>(args >> sweepPointMs);
    } else if (command == "quit") {
        quit = true;
    } else {
        good = false;
    }
    // Every control line is acknowledged in the log, so a driver can wait until it took effect.
    logLine(good ? "CTL" : "BAD", line);
    if (!good)
        std::fprintf(stderr, "sgsim: bad control command: %s\n", line.c_str());
}

// No path: no control; "-": standard input; otherwise an existing path is opened as it is, and a
// missing one is first made as a FIFO.
bool Simulator::openControl()
{
    if (options.controlPath.empty())
        return true;
    if (options.controlPath == "-") {
        controlFd = STDIN_FILENO;
        return true;
    }
    struct stat info
    {
    };
    if (::stat(options.controlPath.c_str(), &info) != 0) {
        if (::mkfifo(options.controlPath.c_str(), 0600) != 0) {
            std::perror("sgsim: control fifo");
            return false;
        }
        controlIsFifoWeMade = true;
    }
    // Read and write end both here: the FIFO never reports end-of-file between writers.
    controlFd = ::open(options.controlPath.c_str(), O_RDWR | O_NONBLOCK);
    if (controlFd < 0) {
        std::perror("sgsim: control fifo");
        return false;
    }
    return true;
}

void Simulator::flushDue(double now)
{
    // outputs are in due order, so the first piece not yet due ends the scan; pieces join pending
    // in that order.
    while (!outputs.empty() && outputs.front().due <= now) {
        pending += outputs.front().bytes;
        outputs.pop_front();
    }
}

void Simulator::writePending()
{
    while (!pending.empty() && master >= 0) {
        // A partial write leaves the untaken tail at the front of pending for the next call.
        const ssize_t written = ::write(master, pending.data(), pending.size());
        if (written <= 0)
            return; // the terminal's queue is full; poll tells when it takes more
        pending.erase(0, static_cast<std::size_t>(written));
    }
}

void Simulator::cleanUp()
{
    // Only while plugged; unplug has already removed the link otherwise.
    if (master >= 0)
        ::unlink(options.link.c_str());
    if (controlIsFifoWeMade)
        ::unlink(options.controlPath.c_str());
    if (log)
        std::fclose(log);
}

int Simulator::run()
{
    if (!options.logPath.empty()) {
        log = std::fopen(options.logPath.c_str(), "w");
        if (!log) {
            std::perror("sgsim: log file");
            return 1;
        }
    }
    // Startup commands run before the terminal exists, so junk does nothing and stall is logged as
    // BAD at this point.
    for (const std::string &command : options.commands)
        control(command);
    if (!openControl() || !plug()) {
        cleanUp();
        return 1;
    }

    while (!quit && !stopRequested) {
        double now = monotonicSeconds();
        if (replugAt >= 0 && now >= replugAt) {
            replugAt = -1;
            // A failed replug ends the loop and the program.
            if (!plug())
                break;
        }
        if (junkEveryMs > 0 && master >= 0 && now >= nextJunkAt) {
            schedule(junkText, 0);
            // The next repetition counts from now, so a late pass never fires a burst.
            nextJunkAt = now + junkEveryMs / 1000.0;
        }
        flushDue(now);
        writePending();

        // Sleep at most one second, less when an output, a replug or junk is due sooner.
        double wait = 1.0;
        if (!outputs.empty())
            wait = std::min(wait, outputs.front().due - now);
        if (replugAt >= 0)
            wait = std::min(wait, replugAt - now);
        if (junkEveryMs > 0)
            wait = std::min(wait, nextJunkAt - now);
        // Rounded up to whole milliseconds so poll does not wake just before a due time and spin;
        // 0.0004 s gives 1 ms, and a time already past gives 0.
        const int timeoutMs = std::max(0, static_cast<int>(wait * 1000.0 + 0.999));

        pollfd fds[2];
        int count = 0;
        int controlIndex = -1, masterIndex = -1;
        if (controlFd >= 0) {
            controlIndex = count;
            fds[count++] = {controlFd, POLLIN, 0};
        }
        if (master >= 0) {
            masterIndex = count;
            // Like a board whose transmitter is busy, no further request is read while a lot of its
            // output waits to be taken: a remote that never reads slows down instead of piling up here.
            const short in = pending.size() < UNSENT_OUTPUT_MAX ? POLLIN : 0;
            // POLLOUT only while bytes wait; a writable terminal would otherwise end every poll at
            // once.
            fds[count++] = {master, static_cast<short>(in | (pending.empty() ? 0 : POLLOUT)), 0};
        }
        // EINTR means a signal arrived; continue returns to the loop test, which sees
        // stopRequested.
        if (::poll(fds, count, timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("sgsim: poll");
            break;
        }
        char buffer[4096];
        // Control first: a command written before a request always applies to that request.
        if (controlIndex >= 0 && (fds[controlIndex].revents & (POLLIN | POLLHUP))) {
            // read returns 0 only at end of file: for standard input that ends control, while a
            // FIFO opened for reading and writing never reaches it.
            const ssize_t got = ::read(controlFd, buffer, sizeof buffer);
            if (got > 0) {
                controlBuffer.append(buffer, static_cast<std::size_t>(got));
                std::size_t end;
                // Each complete line runs as one command; a trailing partial line stays in
                // controlBuffer.
                while ((end = controlBuffer.find('\n')) != std::string::npos) {
                    const std::string line = controlBuffer.substr(0, end);
                    controlBuffer.erase(0, end + 1);
                    control(line);
                }
            } else if (got == 0 && controlFd == STDIN_FILENO) {
                controlFd = -1; // standard input closed: keep serving without control
            }
        }
        // master is checked again because a control command handled just above may have unplugged.
        if (masterIndex >= 0 && master >= 0 && (fds[masterIndex].revents & POLLIN)) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0)
                handleBytes(std::string(buffer, static_cast<std::size_t>(got)));
        }
    }
    cleanUp();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    // Each value option needs a following argument, else usage and exit 2. --firmware, --pa-type
    // and --latency become control commands, kept in command-line order with the --do commands.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--link" && hasValue) {
            options.link = argv[++i];
        } else if (arg == "--channel" && hasValue) {
            options.channel = argv[++i];
        } else if (arg == "--log" && hasValue) {
            options.logPath = argv[++i];
        } else if (arg == "--control" && hasValue) {
            options.controlPath = argv[++i];
        } else if (arg == "--firmware" && hasValue) {
            options.commands.push_back(std::string("firmware ") + argv[++i]);
        } else if (arg == "--pa-type" && hasValue) {
            options.commands.push_back(std::string("patype ") + argv[++i]);
        } else if (arg == "--latency" && hasValue) {
            options.commands.push_back(std::string("latency ") + argv[++i]);
        } else if (arg == "--do" && hasValue) {
            options.commands.push_back(argv[++i]);
        } else {
            usage();
            return 2;
        }
    }
    if (options.link.empty()) {
        usage();
        return 2;
    }
    struct sigaction action
    {
    };
    // sa_flags stays zero, so a signal interrupts poll with EINTR and the loop then sees
    // stopRequested.
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A write to a closed reader then returns an error instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);

    Simulator simulator(options);
    return simulator.run();
}
