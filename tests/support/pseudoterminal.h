#ifndef PSEUDOTERMINAL_H
#define PSEUDOTERMINAL_H

#include <QByteArray>
#include <QString>

// A pseudo-terminal for tests of code that opens serial ports: the code under test (or a program the
// test starts) opens slavePath() like a serial device, the test reads and writes the master side.
// The slave is held open here too (raw mode), so the master never sees a hang-up while the other
// side closes and reopens its port. Both descriptors are close-on-exec: a started program holds
// only what it opens itself, so hangUp() really pulls the cable.
//
//   PseudoTerminal remote;
//   QVERIFY(remote.isOpen());
//   config += "input_port = " + remote.slavePath() + "\n";
//   QVERIFY(remote.write("$IDN,1\n"));
//   const QByteArray reply = remote.readUntil("\r\n", 5000);
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return master >= 0 && slave >= 0; }
    QString slavePath() const { return slaveName; }

    // Writes all bytes towards whoever has the slave side open; false when that did not happen
    // within timeoutMs (the terminal's buffer stayed full) or the terminal is closed.
    bool write(const QByteArray &bytes, int timeoutMs = 5000);
    // Writes what the terminal takes now, without waiting; returns how many bytes that was (a flood
    // that must not cut its own lines keeps the rest for later).
    qint64 writeSome(const QByteArray &bytes);
    // Writes all bytes, appending what arrives meanwhile to `received`, so neither side stalls on a
    // full buffer.
    bool writeAll(const QByteArray &bytes, QByteArray &received, int timeoutMs);
    // What has arrived from the slave side; waits up to waitMs for the first bytes.
    QByteArray readAvailable(int waitMs = 0);
    // Everything that arrives until timeoutMs passes; runs the event loop meanwhile, so that writes
    // queued in a QSerialPort go out.
    QByteArray readFor(int timeoutMs);
    // Reads until the collected bytes hold needle or timeoutMs passes; returns what was collected.
    QByteArray readUntil(const QByteArray &needle, int timeoutMs);
    // Stops (or resumes) the output of the slave side, as Ctrl+S (Ctrl+Q) does in a terminal: a
    // program writing to the slave then waits in its write.
    bool stopOutput(bool stopped);
    // Makes the device go away: the other side's port then reports errors until it is closed.
    void hangUp();

private:
    int master = -1;
    int slave = -1;
    QString slaveName;
};

#endif // PSEUDOTERMINAL_H
