#include "remoteside.h"

#include <QDeadlineTimer>
#include <QtTest>

namespace faults {

bool TcpRemote::connectTo()
{
    // The program may still be starting its server: tried again for a while.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), remoteTcpPort);
        if (socket.waitForConnected(1000))
            return true;
        socket.abort();
        QTest::qWait(200);
    }
    return false;
}

std::unique_ptr<RemoteSide> makeRemote(int mode, QString &remoteConfig)
{
    if (mode != 1)
        return std::make_unique<TcpRemote>();
    auto usb = std::make_unique<UsbRemote>();
    if (usb->cable.isOpen())
        remoteConfig += "input_port = " + usb->cable.slavePath() + "\n";
    return usb;
}

} // namespace faults
