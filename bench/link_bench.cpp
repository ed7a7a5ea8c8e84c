// Link overhead per exchange: round trips of serialWriteRead against a zero-latency sgsim, next to the same
// exchange done with plain blocking write() and read() on a second, identical sgsim. The two sides run in
// alternating blocks; each block gives its median, and the spread of the per-block ratios is printed. Two
// replies: a short one, and one longer than the 63-byte read buffer, which the link reads in several passes.

#include "benchreport.h"
#include "simulator.h"
#include "transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WARM_UP = 20;
constexpr int BLOCKS = 15;
constexpr int ROUNDS_PER_BLOCK = 100;
// An identity long enough that the "$IDN" reply fills the 63-byte read buffer twice over.
const char LONG_IDENTITY[] = "identity RF Control bench manufacturer with a long name,"
                             "a model name long enough for three read passes,SN-0123456789-ABCDEFGHIJ";

// One request and its reply line with blocking system calls only; false when the line broke off.
bool plainRoundTrip(int fd, const QByteArray &line)
{
    if (::write(fd, line.constData(), size_t(line.size())) != line.size())
        return false;
    char reply[1024];
    size_t got = 0;
    while (got < sizeof reply) {
        const ssize_t n = ::read(fd, reply + got, sizeof reply - got);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
        if (got >= 2 && reply[got - 2] == '\r' && reply[got - 1] == '\n')
            return true;
    }
    return false;
}

double median(std::vector<double> values)
{
    return spreadOf(std::move(values)).median;
}

struct Sides
{
    std::vector<double> linkUs, plainUs;
    int replyBytes = 0;
};

// Both sides, block by block, the order reversed every other block so neither always goes first.
bool measure(QSerialPort &port, int fd, const char *request, Sides &sides)
{
    const QString tx = QString::fromLatin1(request);
    const QByteArray line = QByteArray(request) + "\n";
    sides.replyBytes = serialWriteRead(port, tx, false).toUtf8().size();
    for (int i = 0; i < WARM_UP; ++i) {
        serialWriteRead(port, tx, false);
        if (!plainRoundTrip(fd, line))
            return false;
    }
    const auto linkBlock = [&] {
        std::vector<double> us;
        QElapsedTimer timer;
        for (int i = 0; i < ROUNDS_PER_BLOCK; ++i) {
            timer.start();
            serialWriteRead(port, tx, false);
            us.push_back(timer.nsecsElapsed() / 1000.0);
        }
        sides.linkUs.push_back(median(us));
    };
    const auto plainBlock = [&] {
        std::vector<double> us;
        QElapsedTimer timer;
        for (int i = 0; i < ROUNDS_PER_BLOCK; ++i) {
            timer.start();
            if (!plainRoundTrip(fd, line))
                return false;
            us.push_back(timer.nsecsElapsed() / 1000.0);
        }
        sides.plainUs.push_back(median(us));
        return true;
    };
    for (int b = 0; b < BLOCKS; ++b) {
        if (b % 2)
            linkBlock();
        if (!plainBlock())
            return false;
        if (!(b % 2))
            linkBlock();
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("RFC_BIN_DIR"))
        qputenv("RFC_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // One board for each side: a serial port opened by QSerialPort is not shared.
    SimulatorProcess linkBoard, plainBoard;
    if (!linkBoard.start() || !plainBoard.start()) {
        std::fprintf(stderr, "link_bench: sgsim did not start\n");
        return 1;
    }
    for (SimulatorProcess *board : {&linkBoard, &plainBoard}) {
        if (!board->command(QString::fromLatin1(LONG_IDENTITY))) {
            std::fprintf(stderr, "link_bench: sgsim refused the long identity\n");
            return 1;
        }
    }

    QSerialPort port;
    serial_Setup(port, linkBoard.linkPath());
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "link_bench: cannot open %s\n", qPrintable(linkBoard.linkPath()));
        return 1;
    }
    const int fd = ::open(plainBoard.linkPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "link_bench: cannot open the device for the reference\n");
        return 1;
    }
    termios mode{};
    tcgetattr(fd, &mode);
    cfmakeraw(&mode);
    tcsetattr(fd, TCSANOW, &mode);

    std::printf("%d blocks of %d round trips per side, alternating (after %d warm-up rounds)\n", BLOCKS,
                ROUNDS_PER_BLOCK, WARM_UP);
    for (const char *request : {"$ECG,1", "$IDN,1"}) {
        Sides sides;
        if (!measure(port, fd, request, sides)) {
            std::fprintf(stderr, "link_bench: reference exchange failed\n");
            return 1;
        }
        const QByteArray figure =
            QString("%1 (reply of %2 bytes%3)")
                .arg(QString::fromLatin1(request))
                .arg(sides.replyBytes)
                .arg(sides.replyBytes > SG_READ_BUFFER_SIZE ? ", several 63-byte read passes" : "")
                .toUtf8();
        printRatio(figure.constData(), "us", "serialWriteRead", spreadOf(sides.linkUs), "plain write/read",
                   spreadOf(sides.plainUs), spreadOf(ratiosOf(sides.linkUs, sides.plainUs)), Goal());
    }
    ::close(fd);
    port.close();
    return 0;
}
