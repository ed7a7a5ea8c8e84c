// The serial port list, the system's or an installed lister's, and the search for a configured port name.

#include "portlist.h"

#include <QSerialPortInfo>

#include <sys/stat.h>

namespace {

SerialPortLister &installedLister()
{
    static SerialPortLister lister;
    return lister;
}

QList<SerialPortRecord> systemSerialPorts()
{
    QList<SerialPortRecord> records;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        SerialPortRecord record;
        record.portName = info.portName();
        record.systemLocation = info.systemLocation();
        record.hasVendorIdentifier = info.hasVendorIdentifier();
        record.vendorIdentifier = info.vendorIdentifier();
        record.hasProductIdentifier = info.hasProductIdentifier();
        record.productIdentifier = info.productIdentifier();
        records.append(record);
    }
    return records;
}

// The device path QSerialPort opens for a port name: paths stay as they are, bare names live in /dev.
QString systemLocationOf(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
        name.startsWith(QLatin1String("../")))
        return name;
    return QStringLiteral("/dev/") + name;
}

bool isCharacterDevice(const QString &path)
{
    struct stat info;
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

} // namespace

QList<SerialPortRecord> availableSerialPorts()
{
    if (installedLister())
        return installedLister()();
    return systemSerialPorts();
}

void setSerialPortLister(SerialPortLister lister)
{
    installedLister() = std::move(lister);
}

std::optional<SerialPortRecord> findConfiguredPort(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QString location = systemLocationOf(name);
    // The system lists its serial ports by their device nodes, all in /dev: a name that resolves
    // elsewhere (a pseudo-terminal's link in a folder of its own) cannot be among them, so the
    // listing, a walk of the system's device database, is skipped for it. An installed lister is
    // always asked: it may list anything.
    const bool listable = installedLister() || location.startsWith(QLatin1String("/dev/"));
    const QList<SerialPortRecord> ports = listable ? availableSerialPorts() : QList<SerialPortRecord>();
    for (const SerialPortRecord &port : ports)
        if (port.portName == name || port.systemLocation == name || port.systemLocation == location)
            return port;
    // Pseudo-terminals and by-id links are real serial devices that the system list leaves out.
    if (isCharacterDevice(location)) {
        SerialPortRecord record;
        record.portName = name;
        record.systemLocation = location;
        return record;
    }
    return std::nullopt;
}
