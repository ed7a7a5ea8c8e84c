/*
 * Runs the program as a child process from a private temporary copy and drives it from the test.
 * output() gathers the merged stdout and stderr into collected, which the waiting and counting
 * helpers reread. kill and the destructor tear down the program, the serial lock files it held,
 * and an optional Xvfb server. With Display::Xvfb, start must bring up the server before
 * acknowledgeBox, windowExists and the display calls have a display to act on; xdotool reaches it
 * through DISPLAY. Descriptor and lock-file lookups read the child's /proc links.
 */
#include "programrun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {
const char *const dataFiles[] = {"theme.css", "logo.png"};

// What a symbolic link holds, as it stands ("pipe:[1234]" for a descriptor of a pipe).
QByteArray linkText(const QString &path)
{
    char text[256];
    // readlink writes no terminating NUL, so the returned size bounds the copy. A failure gives an
    // empty array, and targets longer than 256 bytes are cut short.
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return size > 0 ? QByteArray(text, int(size)) : QByteArray();
}

void waitAWhile(int ms)
{
    // Events are handled for up to ms, then the thread sleeps ms more, so the pause lasts at least
    // ms.
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(static_cast<unsigned long>(ms));
}
} // namespace

QString rfcBinDir()
{
    const QString dir = qEnvironmentVariable("RFC_BIN_DIR");
    // A set, non-empty RFC_BIN_DIR wins; otherwise the test executable's own directory is used.
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

void removeLockFilesOf(qint64 pid, const QStringList &lockFiles)
{
    const QByteArray holder = QByteArray::number(pid);
    for (const QString &path : lockFiles) {
        QFile file(path);
        // Only while it still names that process: a newer holder of the port may have taken it since.
        if (file.open(QIODevice::ReadOnly) && file.readLine().trimmed() == holder) {
            file.close();
            QFile::remove(path);
        }
    }
}

ProgramRun::ProgramRun(const QString &program) : programName(program)
{
    const QString bin = rfcBinDir();
    // If the copy fails, there is nothing to run, and start's waitForStarted returns false.
    QFile::copy(bin + "/" + programName, tempDir.filePath(programName));
    QFile::setPermissions(tempDir.filePath(programName),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char *name : dataFiles)
        if (QFileInfo::exists(bin + "/" + name))
            QFile::copy(bin + "/" + name, tempDir.filePath(name));
    process.setWorkingDirectory(tempDir.path());
    // Merged, so that output() reads both streams from one channel in the order they were written.
    process.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramRun::~ProgramRun()
{
    // Resumed first, because a stopped Xvfb would not act on terminate until it gets SIGCONT,
    // which would cost the full 3 s wait.
    resumeDisplay();
    kill();
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        if (!xvfb.waitForFinished(3000))
            xvfb.kill();
        xvfb.waitForFinished(3000);
    }
}

void ProgramRun::writeFile(const QString &name, const QString &content) const
{
    QFile file(tempDir.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content.toUtf8());
}

void ProgramRun::removeFile(const QString &name) const
{
    QFile::remove(tempDir.filePath(name));
}

bool ProgramRun::startXvfb()
{
    // Xvfb picks a free display number itself (it takes the number's lock file atomically) and writes
    // it to its standard output once it accepts clients, so tests running side by side never race for
    // a number or share a display.
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    // Only stdout carries the display number.
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.start(QStringLiteral("Xvfb"),
               {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    if (!xvfb.waitForStarted(5000))
        return false;
    QByteArray number;
    QDeadlineTimer deadline(10000);
    // Reads until a line ends, 10 s pass, or Xvfb exits.
    while (!number.endsWith('\n') && !deadline.hasExpired() && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(50);
        number += xvfb.readAllStandardOutput();
    }
    bool ok = false;
    number.trimmed().toInt(&ok);
    // The reply must parse as an integer: "7\n" becomes display ":7".
    if (!ok || xvfb.state() != QProcess::Running) {
        qWarning("Xvfb did not report a display within 10 s");
        xvfb.kill();
        xvfb.waitForFinished(2000);
        return false;
    }
    display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

bool ProgramRun::start(Display mode, const QStringList &extraEnvironment, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (mode == Display::Xvfb) {
        if (!startXvfb())
            return false;
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    for (const QString &entry : extraEnvironment) {
        const int eq = entry.indexOf('=');
        // Entries without "=", or with it first, are skipped; "A=b=c" sets A to "b=c".
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    if (closedDescriptors.isEmpty()) {
        process.start(tempDir.filePath(programName), arguments);
    } else {
        // The shell closes them and replaces itself by the program, which so keeps the shell's id.
        QString closing;
        for (const int descriptor : closedDescriptors)
            closing += QStringLiteral(" %1>&-").arg(descriptor);
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{"-c", "exec \"$0\" \"$@\"" + closing, tempDir.filePath(programName)} +
                          arguments);
        // Cleared so that the closing applies to this start only.
        closedDescriptors.clear();
    }
    return process.waitForStarted(5000);
}

QString ProgramRun::descriptorTarget(int descriptor) const
{
    return QFile::decodeName(
        linkText(QStringLiteral("/proc/%1/fd/%2").arg(process.processId()).arg(descriptor)));
}

QStringList ProgramRun::openLockFiles() const
{
    return lockFilesHeldBy(process.processId());
}

QStringList lockFilesHeldBy(qint64 pid)
{
    QStringList files;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // QDir::System is needed because descriptor links to pipes or sockets do not point to regular
    // files.
    for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::decodeName(linkText(fds + "/" + fd));
        if (QFileInfo(target).fileName().startsWith(QLatin1String("LCK..")))
            files << target;
    }
    return files;
}

QString ProgramRun::output()
{
    // Not readable when the test gave the program's output a file of its own (a console it reads
    // itself).
    if (process.isReadable())
        collected += QString::fromUtf8(process.readAll());
    return collected;
}

int ProgramRun::outputCount(const QString &text)
{
    return output().count(text);
}

bool ProgramRun::waitForOutput(const QString &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!output().contains(text)) {
        if (deadline.hasExpired())
            return false;
        if (process.state() == QProcess::NotRunning) {
            // Once the program has ended, one last read without waiting picks up what remained
            // before the final check.
            process.waitForReadyRead(0);
            return output().contains(text);
        }
        // Waiting at most 50 ms per read lets the deadline be checked at least that often.
        process.waitForReadyRead(50);
    }
    return true;
}

bool ProgramRun::waitForExit(int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    const bool finished = process.waitForFinished(timeoutMs);
    // Drains the last output, so collected holds everything the program wrote.
    output();
    return finished;
}

void ProgramRun::killDisplay()
{
    if (xvfb.state() == QProcess::NotRunning)
        return;
    xvfb.kill();
    xvfb.waitForFinished(3000);
}

bool ProgramRun::stopDisplay()
{
    if (xvfb.state() == QProcess::NotRunning)
        return false;
    // displayStopped is set only if the signal was delivered, and resumeDisplay sends SIGCONT only
    // then.
    displayStopped = ::kill(pid_t(xvfb.processId()), SIGSTOP) == 0;
    return displayStopped;
}

void ProgramRun::resumeDisplay()
{
    if (displayStopped && xvfb.state() != QProcess::NotRunning)
        ::kill(pid_t(xvfb.processId()), SIGCONT);
    displayStopped = false;
}

bool ProgramRun::dropConsoleReader()
{
    output();
    // The program's console is one pipe (merged channels); this process holds its only reader.
    const QByteArray pipe = linkText(QStringLiteral("/proc/%1/fd/2").arg(process.processId()));
    if (!pipe.startsWith("pipe:"))
        return false;
    const QDir own(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : own.entryList(QDir::Files | QDir::System)) {
        if (linkText(own.filePath(entry)) != pipe)
            continue;
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // dup2 puts /dev/null under the same descriptor number, so QProcess keeps reading that
        // number and meets end of file, while the pipe loses this reader.
        const bool replaced = null >= 0 && ::dup2(null, entry.toInt()) >= 0;
        if (null >= 0)
            ::close(null);
        return replaced;
    }
    return false;
}

void ProgramRun::kill()
{
    if (process.state() != QProcess::NotRunning) {
        const qint64 pid = process.processId();
        // Listed before the kill, because a dead process's /proc descriptors are gone; the id is
        // saved for the same reason.
        const QStringList locks = openLockFiles();
        process.kill();
        process.waitForFinished(3000);
        removeLockFilesOf(pid, locks);
    }
    output();
}

QString ProgramRun::xdotool(const QStringList &arguments, int timeoutMs)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    // On timeout the tool is killed and an empty result is returned, which callers read as "no
    // window".
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(1000);
        return QString();
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

bool ProgramRun::windowExists(const QString &title)
{
    if (display.isEmpty())
        return false;
    // The escaped, anchored title matches only exactly, so "Error" does not match "Error log".
    return !xdotool({"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"})
                .isEmpty();
}

bool ProgramRun::acknowledgeBox(const QString &title, int timeoutMs)
{
    if (display.isEmpty())
        return false;
    const QString pattern = "^" + QRegularExpression::escape(title) + "$";
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList ids =
            xdotool({"search", "--onlyvisible", "--name", pattern}).split('\n', Qt::SkipEmptyParts);
        if (!ids.isEmpty()) {
            const QString id = ids.last();
            // --sync waits until the window has the focus, so Return reaches the box and not
            // another window.
            xdotool({"windowfocus", "--sync", id});
            xdotool({"key", "Return"});
            return true;
        }
        output();
        // Gives up early once the program has ended, since no box can appear any more.
        if (process.state() == QProcess::NotRunning)
            return false;
        // Keeps this process's events running between searches.
        waitAWhile(50);
    }
    return false;
}
