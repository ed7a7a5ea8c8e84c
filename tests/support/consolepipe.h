#ifndef CONSOLEPIPE_H
#define CONSOLEPIPE_H

#include <QByteArray>
#include <QString>

// A pipe to stand for a console that a test reads only when it likes: the code under test writes to
// writeEnd() (or a program the test starts writes to writePath() as its output), the test reads
// the other end, or fills the pipe so that the next write waits, as on a log pipe whose reader lives
// but does not read. Both ends are close-on-exec; the write end blocks, as a console's does.
//
//   ConsolePipe console;
//   run.qprocess().setStandardOutputFile(console.writePath());
//   QVERIFY(console.readUntil("GUI Initialization complete.", 30000).contains(...));
//   QVERIFY(console.fill());   // the program's next console line meets a full pipe
class ConsolePipe
{
public:
    ConsolePipe();
    ~ConsolePipe();
    ConsolePipe(const ConsolePipe &) = delete;
    ConsolePipe &operator=(const ConsolePipe &) = delete;

    bool isOpen() const { return readEnd >= 0 && writeEnd_ >= 0; }
    int writeEnd() const { return writeEnd_; }
    // A path that opens the write end anew (this process's descriptor under /proc).
    QString writePath() const;
    // Fills the pipe through a description of its own that does not block.
    bool fill() const;
    // What has arrived so far, without waiting.
    QByteArray readAvailable() const;
    // Reads until the bytes read (from this call on) hold needle, or end with it when atEnd, or
    // timeoutMs passes; returns what was read.
    QByteArray readUntil(const QByteArray &needle, int timeoutMs, bool atEnd = false) const;

private:
    int readEnd = -1;
    int writeEnd_ = -1;
};

#endif // CONSOLEPIPE_H
