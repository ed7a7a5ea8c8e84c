// Text in and out of a port, the board write gate, and the ASCII scan of a reply.

#ifndef TEXTIO_H
#define TEXTIO_H

#include <QIODevice>
#include <QSerialPort>
#include <QString>

// Text on a board or remote port, the floor of the link: the transport, the sweep, the pass-through
// and the link classes all read and write through these.

// Everything readable on a device now, decoded as UTF-8, and a text written as its UTF-8 bytes with
// nothing added. NUL characters are passed on like any other ASCII character, so nothing behind one is
// lost.
QString readAvailableText(QIODevice &device);
void writeUnframedText(QIODevice &device, const QString &text);

// The one gate of every write to the board port. From a stop request on (boardWritesStopped(): a stop
// signal, the teardown running, the power menu's confirmed exit) the board gets nothing but the
// teardown's RF-off ("$ECS,<ch>,0", also in its "\n$ECS,<ch>,0\n" form) and its RF read-back
// ("$ECG,<ch>"): whether `bytes` are one of those, each one whole line ended by "\n" or "\r\n".
bool boardWriteAllowedAfterStop(const QByteArray &bytes);
// Once `bytes`, an RF-off written to the board port after a stop request, have left the port's own
// buffer (nothing is left to write in it), tells the stop guard (noteStopRfOffWritten, stopguard.h in
// src/app) that the orderly stop's RF-off is out. Called after the waits for a request to go out.
void noteStopRfOffLeftPort(const QSerialPort &port, const QByteArray &bytes);
// Whether `bytes` may go to the board port now (no console line, nothing else happens).
bool boardWriteGateOpen(const QByteArray &bytes);
// The console line of a write the gate refused.
void noteBoardWriteRefused(const QByteArray &bytes);
// The gate as a caller asks it before it writes: true when `bytes` may go to the board port now. A
// refusal gets a console line and (outside the teardown) leads straight to the stop teardown and the
// stop's status (endProgramIfStopRequested); within the teardown it returns false. The board port
// itself (TrackedSerialPort, trackedport.h) refuses such bytes again in its own write, whoever writes
// them; asking first lets a caller wait for no reply and lets a stop lead to the teardown.
bool boardWritePassesStopGate(const QByteArray &bytes);
// Writes `bytes` to the board port unless the gate refuses them; true when they were handed to the
// port. A refused write is not made, gets a console line, and (outside the teardown) leads straight to
// the stop teardown and the stop's status (endProgramIfStopRequested); within the teardown the call
// returns false, and the caller waits for no reply. Bytes already handed to the port are never taken
// back, so a request written before the stop finishes its line.
bool writeToBoardPort(QIODevice &port, const QByteArray &bytes);

// Unframed text on a link class's own port, logged as "TX:\t" and "RX:\t": nothing is written to a
// closed port, and a closed port reads as an empty text (the "RX:\t" line is written either way).
void writeLoggedText(QSerialPort &port, const QString &text);
QString readLoggedText(QSerialPort &port);

// Whether the port's descriptor holds input the port has not read yet (FIONREAD); false when it is
// closed.
bool inputWaitingInSystem(const QSerialPort &port);

// Takes into the port's buffer, without waiting, input that the port's descriptor holds but the port
// has not read yet (bytesAvailable() counts only the port's buffer). Nothing happens when none waits,
// so the port's error state is left as it was.
void takeInWaitingInput(QSerialPort &port);

// Position of an ASCII text in a text from `from` on, or -1: the same answer as QString::indexOf with
// a QLatin1String, by a plain scan of the characters (Qt's search converts the needle to UTF-16 on
// every call, which was a large part of reading a reply on every readings tick).
int indexOfAscii(const QString &text, QLatin1String needle, int from = 0);
inline bool containsAscii(const QString &text, QLatin1String needle)
{
    return indexOfAscii(text, needle) >= 0;
}

#endif // TEXTIO_H
