// One board exchange in a process of its own, for the fatal paths of the transport: opens the port
// named on the command line, prints "READY", waits for a line on standard input, then sends the
// request through serialWriteRead. The link's notices are recorded in the window's place (each box
// acknowledged at once); when the program ends through the fatal exit, their titles are printed
// ("BOX <title>") before it goes.

#include "noticerecorder.h"
#include "terminate.h"
#include "transport.h"

#include <QApplication>
#include <QSerialPort>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: link_exchange PORT REQUEST\n");
        return 2;
    }
    QSerialPort port;
    serial_Setup(port, QString::fromLocal8Bit(argv[1]));
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 3;
    }
    NoticeRecorder recorder;
    setTerminateHandler([&recorder, &port](int status) {
        port.close(); // the fatal exit skips the port's destructor, which would remove its lock file
        for (const NoticeRecorder::Notice &notice : recorder.notices)
            std::printf("BOX %s\n", qPrintable(notice.title));
        std::printf("EXIT %d\n", status);
    });

    std::printf("READY\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);

    const QString reply = serialWriteRead(port, QString::fromLocal8Bit(argv[2]), false);
    std::printf("REPLY %s\n", qPrintable(reply.trimmed()));
    return 0;
}
