// Link overhead per exchange: median round trip of serialWriteRead against sgsim with no reply
// latency, next to the same exchange done with plain blocking write() and read() on the device.

#include "simulator.h"
#include "transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WARM_UP = 20;
constexpr int ROUNDS = 500;
const char REQUEST[] = "$ECG,1";

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One request and its reply line with blocking system calls only; false when the line broke off.
bool plainRoundTrip(int fd)
{
    const char line[] = "$ECG,1\n";
    if (::write(fd, line, sizeof line - 1) != static_cast<ssize_t>(sizeof line - 1))
        return false;
    char reply[256];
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("RFC_BIN_DIR"))
        qputenv("RFC_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    SimulatorProcess board;
    if (!board.start()) {
        std::fprintf(stderr, "link_bench: sgsim did not start\n");
        return 1;
    }

    std::vector<double> linkUs;
    {
        QSerialPort port;
        serial_Setup(port, board.linkPath());
        if (!port.open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "link_bench: cannot open %s\n", qPrintable(board.linkPath()));
            return 1;
        }
        QElapsedTimer timer;
        for (int i = 0; i < WARM_UP + ROUNDS; ++i) {
            timer.start();
            serialWriteRead(port, QString::fromLatin1(REQUEST), false);
            if (i >= WARM_UP)
                linkUs.push_back(timer.nsecsElapsed() / 1000.0);
        }
        port.close();
    }

    std::vector<double> plainUs;
    {
        const int fd = ::open(board.linkPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (fd < 0) {
            std::fprintf(stderr, "link_bench: cannot open the device for the reference\n");
            return 1;
        }
        termios mode{};
        tcgetattr(fd, &mode);
        cfmakeraw(&mode);
        tcsetattr(fd, TCSANOW, &mode);
        QElapsedTimer timer;
        for (int i = 0; i < WARM_UP + ROUNDS; ++i) {
            timer.start();
            if (!plainRoundTrip(fd)) {
                std::fprintf(stderr, "link_bench: reference exchange failed\n");
                return 1;
            }
            if (i >= WARM_UP)
                plainUs.push_back(timer.nsecsElapsed() / 1000.0);
        }
        ::close(fd);
    }

    const double link = median(linkUs);
    const double plain = median(plainUs);
    std::printf("rounds per method:            %d (after %d warm-up)\n", ROUNDS, WARM_UP);
    std::printf("serialWriteRead median:       %.1f us\n", link);
    std::printf("plain write/read median:      %.1f us\n", plain);
    std::printf("ratio (link / plain):         %.2f\n", link / plain);
    return 0;
}
