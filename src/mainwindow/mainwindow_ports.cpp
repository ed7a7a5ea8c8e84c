// Board port discovery at start-up, remote-cable discovery and reopening the board port after a reset.

#include "mainwindow.h"

#include "confighandler.h"
#include "notice.h"
#include "sglink.h"
#include "stopwait.h"
#include "terminate.h"

#include <QDebug>

namespace {

// Reopening budget: 100 attempts, 100 ms apart (10 s in all).
constexpr int reopen_attempts = 100;
constexpr int reopen_wait_ms = 100;

} // namespace

QList<SerialPortRecord> MainWindow::get_HALQ_port()
{
    QList<SerialPortRecord> candidates;
    const QString configured = config->get_HALQ_port(1);

    if (!configured.isEmpty()) {
        // A configured name is never followed by a search by USB identifiers.
        if (const std::optional<SerialPortRecord> port = findConfiguredPort(configured)) {
            candidates.append(*port);
            qDebug() << port->portName;
        }
        if (candidates.isEmpty())
            exitWithFatalNotice(
                "COULD NOT DETECT DEVICE",
                "No device detected at specified port: " + configured +
                    "\nSerial connection cannot be established.\n\n1. Ensure signal generator board is "
                    "connected.\n2. Ensure the correct port name is specified at HALQ_port_1 in "
                    "config.txt.\n3. Try again.");
    } else {
        for (const SerialPortRecord &port : availableSerialPorts()) {
            if (port.isSGBoard()) {
                candidates.append(port);
                qDebug() << port.portName;
            }
        }
        if (candidates.isEmpty())
            exitWithFatalNotice(
                "COULD NOT AUTO-DETECT SIGNAL GENERATOR BOARD",
                "No signal generator board auto-detected at any port.\nSerial connection cannot be "
                "established.\n\n1. Ensure signal generator board is connected.\n2. Try again.\n3. If "
                "problem persist try configuring a port name for HALQ_port_1 in config.txt");
    }

    if (candidates.size() > 1)
        qDebug() << "Multiple signal generator boards found";
    return candidates;
}

QList<SerialPortRecord> MainWindow::get_RCM_port()
{
    QList<SerialPortRecord> candidates;
    const QList<SerialPortRecord> ports = availableSerialPorts();

    for (const SerialPortRecord &port : ports) {
        if (port.hasUsbIdentifiers(RCM_CABLE_VENDOR_ID, RCM_CABLE_PRODUCT_ID)) {
            candidates.append(port);
            qDebug() << port.portName;
        }
    }
    if (candidates.isEmpty()) {
        // Any port that shares neither identifier with the board (a port without identifiers reads 0).
        for (const SerialPortRecord &port : ports) {
            if (port.vendorIdentifier != SG_BOARD_VENDOR_ID &&
                port.productIdentifier != SG_BOARD_PRODUCT_ID) {
                candidates.append(port);
                qDebug() << port.portName;
            }
        }
    }

    if (candidates.size() > 1)
        qDebug() << "Multiple RCM cables found";
    else if (candidates.isEmpty())
        qDebug() << "No RCM cables found";
    return candidates;
}

// A stop request ends the attempts at the next one (the waits between them are short), instead of
// holding the program for up to ten seconds more: outside the teardown the teardown follows at once
// (RF off through a reopened port) and the program ends with the stop's status; in the teardown, past
// its bound, the reopening returns false and the teardown goes on to its own RF-off.
bool MainWindow::port_open(QSerialPort *port)
{
    for (int attempt = 0; attempt < reopen_attempts; ++attempt) {
        if (stopRequested()) {
            qDebug() << "Reopening the board port abandoned: the program is stopping";
            endProgramIfStopRequested();
            return false;
        }
        // Any error sends the reopening through a port search, the timeout that ends the reset's
        // clearing included: a board back from its reset may have come up under another name.
        if (port == &SG_port && SG_port.error() != QSerialPort::NoError) {
            qDebug() << SG_port.error() << SG_port.errorString();
            SG_port.close();
            const QList<SerialPortRecord> found = serial_get_HALQ_port_quiet();
            if (!found.isEmpty()) {
                SG_port.setPortName(found.first().portName);
                qDebug() << found.first().portName;
            }
        }

        // In stop-check slices: a stop in the pause is taken up at the top of the loop.
        if (!sleepUnlessStopRequested(reopen_wait_ms))
            continue;
        qDebug().nospace() << "Connection attempt: " << attempt + 1 << "/" << reopen_attempts;

        if (port->open(QIODevice::ReadWrite)) {
            qDebug() << "Connection successful.";
            return true;
        }
    }

    exitWithFatalNotice("Communication dropped",
                        "Failed to reconnect to Halq board following a reset\n Software will shutdown");
}
