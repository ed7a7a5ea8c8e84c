// Serial port listing: the USB identifiers of the board and the remote cable, the port record, a replaceable
// lister and the search for a configured port name.

#ifndef PORTLIST_H
#define PORTLIST_H

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// USB identifiers of the signal-generator board and of the remote-command cable.
constexpr quint16 SG_BOARD_VENDOR_ID = 0x1FC9;
constexpr quint16 SG_BOARD_PRODUCT_ID = 0x0083;
constexpr quint16 RCM_CABLE_VENDOR_ID = 0x0403;
constexpr quint16 RCM_CABLE_PRODUCT_ID = 0x6001;

// One serial port as the system lists it. Stands in for QSerialPortInfo everywhere the program
// searches ports, so that tests can supply their own list (pseudo-terminals carry no USB identifiers).
struct SerialPortRecord
{
    QString portName;       // name to give QSerialPort::setPortName, e.g. "ttyACM0" or "/tmp/x/sg"
    QString systemLocation; // device path, e.g. "/dev/ttyACM0"
    bool hasVendorIdentifier = false;
    quint16 vendorIdentifier = 0;
    bool hasProductIdentifier = false;
    quint16 productIdentifier = 0;

    bool hasUsbIdentifiers(quint16 vendor, quint16 product) const
    {
        return hasVendorIdentifier && hasProductIdentifier && vendorIdentifier == vendor &&
               productIdentifier == product;
    }
    bool isSGBoard() const { return hasUsbIdentifiers(SG_BOARD_VENDOR_ID, SG_BOARD_PRODUCT_ID); }
};

// The system's serial ports in the order the system lists them (QSerialPortInfo::availablePorts()
// unless a lister was installed).
QList<SerialPortRecord> availableSerialPorts();

// Replaces the system's port list, for tests; an empty function restores the system's list.
using SerialPortLister = std::function<QList<SerialPortRecord>()>;
void setSerialPortLister(SerialPortLister lister);

// Finds a configured port name: a listed port whose name or system location equals it, or else an
// existing character device of that name (a pseudo-terminal, a /dev/serial/by-id link), which the
// system list does not show. Names resolve like QSerialPort does: "ttyUSB0" means "/dev/ttyUSB0".
std::optional<SerialPortRecord> findConfiguredPort(const QString &name);

#endif // PORTLIST_H
