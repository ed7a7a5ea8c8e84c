/*
 * Starts the sgsim simulator as a child process inside a per-object temporary directory and learns
 * what it did only by rereading its log file. start() passes the link, channel, log and control
 * paths, then waits for the link file to appear. command() writes a line to the control FIFO and
 * polls the log until a CTL or BAD entry follows. requests() parses the REQ entries and unescapes
 * their bytes. Every query reads the whole log again, and only command() is serialised by the
 * file-wide mutex.
 */
#include "simulator.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

namespace {
// command() may run on a helper thread while the test thread sends its own.
QMutex commandMutex;
} // namespace

// Members are initialised in declaration order and dir comes before linkPath_, so dir.filePath()
// is usable here.
SimulatorProcess::SimulatorProcess(QStringList extraArguments)
    : extraArguments(std::move(extraArguments)), linkPath_(dir.filePath(QStringLiteral("sg")))
{
    // ForwardedChannels sends sgsim's stdout and stderr to the test's own output.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

bool SimulatorProcess::start(int timeoutMs)
{
    // An unset RFC_BIN_DIR gives "/sgsim", which then fails the exists check below.
    const QString program = qEnvironmentVariable("RFC_BIN_DIR") + QStringLiteral("/sgsim");
    if (!dir.isValid() || !QFileInfo::exists(program)) {
        qWarning("SimulatorProcess: no temporary directory or no sgsim at %s", qPrintable(program));
        return false;
    }
    QStringList arguments = {QStringLiteral("--link"), linkPath_, QStringLiteral("--channel"), channel_,
                             QStringLiteral("--log"),  logPath(), QStringLiteral("--control"), controlPath()};
    arguments += extraArguments;
    process.start(program, arguments);
    // waitForStarted only tells that the program launched; readiness is judged by the link
    // appearing.
    if (!process.waitForStarted(timeoutMs))
        return false;
    // The control FIFO is made before the link, so both exist once the link does.
    return waitForLink(true, timeoutMs);
}

void SimulatorProcess::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate(); // sgsim removes its link and FIFO on SIGTERM
    // Allows 3 s for a clean exit, then kills the process and waits up to another 3 s.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool SimulatorProcess::isRunning() const
{
    return process.state() != QProcess::NotRunning;
}

int SimulatorProcess::acknowledgedCommands() const
{
    int count = 0;
    // The tag is the second tab-separated field; a line without a tab gives an empty tag and is
    // not counted.
    const QStringList lines = logText().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString tag = line.section(QLatin1Char('\t'), 1, 1);
        if (tag == QLatin1String("CTL") || tag == QLatin1String("BAD"))
            ++count;
    }
    return count;
}

bool SimulatorProcess::command(const QString &line, int timeoutMs)
{
    QMutexLocker lock(&commandMutex);
    // Counting before writing lets the wait below tell this command's acknowledgement from older
    // ones.
    const int before = acknowledgedCommands();
    // A non-blocking write-only open of a FIFO fails at once when no reader holds it, for example
    // after sgsim quit, instead of blocking.
    const int fd = ::open(QFile::encodeName(controlPath()).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const QByteArray bytes = line.toUtf8() + '\n';
    // A short or failed write counts as failure; the line is not retried.
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    ::close(fd);
    if (!written)
        return false;

    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Once the count grows, the newest CTL or BAD line decides, and other tags are skipped.
        // Example: a log ending in CTL then EVT returns true.
        if (acknowledgedCommands() > before) {
            const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (int i = lines.size() - 1; i >= 0; --i) {
                const QString tag = lines.at(i).section(QLatin1Char('\t'), 1, 1);
                if (tag == QLatin1String("CTL"))
                    return true;
                if (tag == QLatin1String("BAD"))
                    return false;
            }
        }
        // Sleeps the calling thread; no event loop runs meanwhile.
        QThread::msleep(2);
    }
    return false;
}

QString SimulatorProcess::logText() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QList<SimulatorProcess::Request> SimulatorProcess::requests() const
{
    QList<Request> result;
    const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Fields after the second are joined again with tabs, so a request holding a tab survives
        // the split. A time field that is not a number gives 0.
        if (fields.size() >= 3 && fields.at(1) == QLatin1String("REQ"))
            result.append({fields.at(0).toDouble(), unescape(fields.mid(2).join(QLatin1Char('\t')))});
    }
    return result;
}

QList<QByteArray> SimulatorProcess::requestLines() const
{
    QList<QByteArray> lines;
    for (const Request &request : requests())
        lines.append(request.bytes);
    return lines;
}

bool SimulatorProcess::waitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Counts every request since sgsim started, not since a mark, and rereads and reparses the log
    // on each check.
    while (requests().size() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool SimulatorProcess::waitForLink(bool present, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (QFileInfo::exists(linkPath_) != present) {
        // Gives up early once sgsim has exited, since the link would then never change.
        if (deadline.hasExpired() || !isRunning())
            return false;
        QThread::msleep(5);
    }
    return true;
}

QByteArray SimulatorProcess::unescape(const QString &text)
{
    // toLatin1 gives one byte per character, so indexes below match the text.
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        // A lone trailing backslash is copied as is.
        if (in.at(i) != '\\' || i + 1 >= in.size()) {
            out += in.at(i);
            continue;
        }
        const char c = in.at(++i);
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < in.size()) {
            // The two characters after x are read as hex. Example: "\x41" gives 'A'. The guard
            // above needs both digits present; otherwise the else branch copies 'x'.
            out += static_cast<char>(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}
