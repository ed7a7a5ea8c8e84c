// Serial, the object-style board link.

#ifndef SERIAL_LINK_H
#define SERIAL_LINK_H

#include <QObject>
#include <QSerialPort>
#include <QString>

// The board link as an object: owns its port and keeps the board channel. Unlike the free
// transport it ends lines with CR LF, reads without short waits, and has no loss handling: an
// empty or partial reply goes back to the caller and the program goes on.
class Serial : public QObject
{
    Q_OBJECT
public:
    Serial();
    ~Serial() override;

    QString serialportName_ref;
    QString intrasys_number;
    QSerialPort *serial;

    // Port name and the board's line settings; does not open the port.
    void setup(QString portname, QString intrasys_num);
    // Opens the port for reading and writing (closing it first when open); logs the outcome.
    bool open();
    void close();

    // Drain, write tx with CR LF, read one line; returns what arrived, complete or not. Writes no
    // console lines whatever output_to_console says.
    QString writeRead(QString tx, bool output_to_console);
    void serialClearBuffer();
    // Writes tx with CR LF through the board write gate; false when the port is closed or the gate
    // refused it (the program is stopping).
    bool serialWrite(QString tx);
    // Everything pending now.
    QString serialRead();
    // Extends rx until it holds CR LF or the rounds run out; only a full read buffer earns a wait.
    void serialRead(QString &rx, int &message_fail_counter, int &message_fail_limit);

    // Sweeps on the link's own port and channel (frequencies in MHz, values with 5 decimals).
    QString serial_runSweep_dbm(double swpStartFrequency, double swpStopFrequency, double swpStepFrequency,
                                double swpPower_dbm);
    QString serial_runSweep_watt(double swpStartFrequency, double swpStopFrequency, double swpStepFrequency,
                                 double swpPower_watt);

    // Unframed text on the link's own port.
    void RCM_Write(QString tx);
    QString RCM_Read();

    // Pass-through between two ports that are not the link's own; the board side is closed and
    // reopened on every transmit.
    void serial_RCM_Transmit(QSerialPort &input_UART, QSerialPort &output_UART);
    void serial_RCM_Receive(QSerialPort &input_UART, QSerialPort &output_UART);

private:
    // "Subsystem[", the channel as a number, "]: Serial ->"; used by open and close.
    QDebug logWithPrefix() const;
    QString runSweep(const char *keyword, const char *endKeyword, double start, double stop, double step,
                     double power);
};

#endif // SERIAL_LINK_H
