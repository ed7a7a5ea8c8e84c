#include "tcpport.h"

#include <QHostAddress>
#include <QTcpServer>

QString tcpPortTaken(quint16 port)
{
    // The program listens on every address, so that is what is tried. A port the kernel still holds
    // for connections that are closing (TIME_WAIT) does not count as taken: Qt listens with
    // SO_REUSEADDR, as the program does.
    QTcpServer probe;
    if (probe.listen(QHostAddress::Any, port)) {
        probe.close();
        return QString();
    }
    return QStringLiteral("TCP port %1 is taken (%2): another program, or another test not under the "
                          "same RESOURCE_LOCK, listens on it; this test needs it free")
        .arg(port)
        .arg(probe.errorString());
}
