#ifndef PROGRAMRUN_H
#define PROGRAMRUN_H

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the real rf-control the way it is installed: copied with its data files into a fresh
// directory, where the test writes config.txt (and messages.txt) beside it.
//
//   ProgramRun run;                                   // copies rf-control, theme.css, logo.png
//   run.writeFile("config.txt", "fullscreen_enabled = 0\nHALQ_port_1 = " + simLink + "\n");
//   run.start();                                      // offscreen platform
//   QVERIFY(run.waitForOutput("GUI Initialization complete.", 20000));
//
// With Display::Xvfb the program gets an X server of its own, so its message boxes can be
// acknowledged from outside like an operator would (`acknowledgeBox`).
class ProgramRun
{
public:
    enum class Display { Offscreen, Xvfb };

    explicit ProgramRun(const QString &program = QStringLiteral("rf-control"));
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    // Folder that holds the copied program and its files.
    QString dir() const { return tempDir.path(); }
    QString path(const QString &name) const { return tempDir.filePath(name); }
    void writeFile(const QString &name, const QString &content) const;
    void removeFile(const QString &name) const;

    // The program is started without these of its standard descriptors (0, 1, 2), as a launcher or
    // service script that closed them would start it; its process id is still the program's own. For
    // the next start only. With 2 closed there is no console to read: output() stays empty.
    void startWithClosedDescriptors(const QList<int> &descriptors) { closedDescriptors = descriptors; }
    // Starts the program; extra environment entries are "NAME=value" (PATH for a fake sudo, say).
    bool start(Display display = Display::Offscreen, const QStringList &extraEnvironment = {},
               const QStringList &arguments = {});

    // Everything the program wrote to stdout and stderr so far (console diagnostics); nothing when
    // the test sent them elsewhere (qprocess().setStandardOutputFile before start).
    QString output();
    bool waitForOutput(const QString &text, int timeoutMs);
    // Counts occurrences of text in the output so far.
    int outputCount(const QString &text);

    bool waitForExit(int timeoutMs);
    bool running() const { return process.state() != QProcess::NotRunning; }
    // Exit status as the operating system reports it (-1 from the program shows as 255).
    int exitCode() const { return process.exitCode(); }
    bool crashed() const { return process.exitStatus() == QProcess::CrashExit; }
    // Ends the program with SIGKILL, which it cannot handle, and removes the serial lock files it held
    // (those that still name it), as its own teardown would have.
    void kill();
    // Xvfb only: ends the program's X server under it, as a display server that dies would.
    void killDisplay();
    // Xvfb only: stops the program's X server (SIGSTOP), as a display server that hangs (a stuck
    // graphics driver): the program's next request that needs a reply waits in the X connection. The
    // server is resumed by resumeDisplay, and by the destructor in any case.
    bool stopDisplay();
    void resumeDisplay();
    // The program's console pipe loses its reader, as when the program's output went to a pager or a
    // log reader that ended: the test's end of the pipe is replaced by /dev/null (so it reads the end
    // of the output), and the program's next console line meets a pipe nobody reads. False when the
    // pipe is not found.
    bool dropConsoleReader();

    // Xvfb only: waits for a top-level window with this exact title, gives it the keyboard focus
    // and presses Return (the OK button of a message box).
    bool acknowledgeBox(const QString &title, int timeoutMs);
    bool windowExists(const QString &title);
    QString displayName() const { return display; }

    QProcess &qprocess() { return process; }
    // What the running program's descriptor is open on, as /proc/<pid>/fd shows it ("/dev/null",
    // "socket:[1234]"); empty when it is closed.
    QString descriptorTarget(int descriptor) const;

    // kill() also removes the serial lock files the program held (openLockFiles, as it was just before
    // the kill, and each only while it names the program): a killed program cannot remove them.

    // The lock files the running program holds open (Qt keeps a serial port's "LCK.." file open while
    // the port is), found from the process's own descriptors: where they live is the system's
    // business, so a test that checks they are gone later need not know the lock directories.
    QStringList openLockFiles() const;

private:
    bool startXvfb();
    QString xdotool(const QStringList &arguments, int timeoutMs = 5000);

    QTemporaryDir tempDir;
    QString programName;
    QProcess process;
    QProcess xvfb;
    QString display;
    QString collected;
    QList<int> closedDescriptors;
    bool displayStopped = false;
};

// The serial lock files ("LCK..") the process with this id holds open, from its own descriptors.
QStringList lockFilesHeldBy(qint64 pid);
// Removes those of these lock files whose first line still names the process with this id: for a
// process that ended without closing its ports (killed), whose locks would otherwise stay behind.
void removeLockFilesOf(qint64 pid, const QStringList &lockFiles);

// Directory of the built executables (rf-control, sgsim), as ctest passes it.
QString rfcBinDir();

#endif // PROGRAMRUN_H
