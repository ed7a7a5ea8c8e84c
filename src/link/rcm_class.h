// RCM_Class, the object-style remote-command port.

#ifndef RCM_CLASS_H
#define RCM_CLASS_H

#include <QObject>
#include <QSerialPort>
#include <QString>

// One serial port on the remote-command side: set-up, open and close, a line written and one reply
// line collected within a single 500 ms round, unframed text in and out, and received text handed
// on through signal_RCM_response.
class RCM_Class : public QObject
{
    Q_OBJECT
public:
    RCM_Class();
    ~RCM_Class() override;

    QSerialPort *rcm_port;

    // Port name and the board's line settings, with an unlimited read buffer; does not open it.
    void Setup(QString portname);
    // Opens the port for reading and writing (closing it first when open); logs the outcome.
    bool Enable();
    void Disable();

    // Drain, write tx with CR LF, one read round; returns the reply line, or what arrived of it.
    QString WriteRead(QString tx);
    void serialWrite(QString tx);
    QString serialRead();
    void RCM_Write(QString tx);
    QString RCM_Read();
    // As RCM_Read, but hands the text on through signal_RCM_response.
    void RCM_Read2();

signals:
    void signal_RCM_response(QString response);
};

#endif // RCM_CLASS_H
