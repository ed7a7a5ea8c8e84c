// The sweep transfer: the request, the wait for each reply chunk, and the reply kept within its bounds.

#include "sweep.h"

#include "commands.h"
#include "notice.h"
#include "stopwait.h"
#include "textio.h"
#include "transport.h"

#include <QDeadlineTimer>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString sweepRequest(const char *keyword, const QString &channel, double start, double stop, double step,
                     double power)
{
    for (double value : {start, stop, step, power})
        if (!std::isfinite(value))
            return QString();
    return QLatin1Char('$') + QLatin1String(keyword) + QLatin1Char(',') + channel + QLatin1Char(',') +
           requestG6(start) + QLatin1Char(',') + requestG6(stop) + QLatin1Char(',') + requestG6(step) +
           QLatin1Char(',') + requestG6(power) + QLatin1String(",0");
}

// The sweep writes without the write-read's drain: the request goes out as it is, plus "\n", through
// the board write gate, with its console line once the gate took it.
void writeSweepRequest(QSerialPort &serial, const QString &request, const QString &consoleLine)
{
    if (!writeToBoardPort(serial, (request + QLatin1Char('\n')).toUtf8()))
        return;
    qDebug().noquote() << consoleLine;
    waitForPortOutput(serial, SG_WRITE_WAIT_MS);
}

// Whether `text` holds `needle`, looking only at what was added beyond `oldSize` (and the few
// characters before it that a needle split across chunks may start in), so that testing every chunk
// of a long reply stays linear.
bool addedTextContains(const QString &text, int oldSize, QLatin1String needle)
{
    return text.indexOf(needle, std::max(0, oldSize - int(needle.size()) + 1)) >= 0;
}

// Room for the reply text of a sweep from start to stop by step, reserved before the first chunk: one
// line per point and the closing line, each at its largest, never beyond the transfer's overall bound.
// Grown chunk by chunk instead, a long reply was copied into ever larger blocks, each one fresh memory
// from the system (page faults), so that the transfer's CPU time grew faster than its points. The
// room that a reply does not fill is never touched and costs no resident memory.
int sweepReplyRoom(double start, double stop, double step, double maximumPoints)
{
    const qint64 maxLines = sweepReplyMaxLines(maximumPoints);
    const double points = std::floor((stop - start) / step) + 1;
    const qint64 lines =
        std::isfinite(points) && points >= 1 ? std::min(qint64(points) + 1, maxLines) : maxLines;
    return int(std::min<qint64>(lines * SWEEP_LINE_MAX_BYTES, std::numeric_limits<int>::max()));
}

// The overall bound of one sweep transfer (see sweepReplyMaxLines).
class SweepBound
{
public:
    explicit SweepBound(double maximumPoints)
        : maxBytes(sweepReplyMaxLines(maximumPoints) * SWEEP_LINE_MAX_BYTES),
          deadline(SWEEP_CHUNK_WAIT_MS + sweepReplyMaxLines(maximumPoints) * SWEEP_LINE_ALLOWANCE_MS)
    {
    }
    bool exceeded(const QString &reply) const { return reply.size() > maxBytes || deadline.hasExpired(); }

private:
    qint64 maxBytes;
    QDeadlineTimer deadline;
};

} // namespace

qint64 sweepReplyMaxLines(double maximumPoints)
{
    return 2 * qint64(std::max(maximumPoints, 1.0)) + 1;
}

bool waitForSweepChunk(QSerialPort &serial, const QString &received)
{
    // Taking buffered input first: a reply that came in during the write wait needs no 30 s wait.
    if (serial.bytesAvailable() > 0)
        return true;
    return waitForPortInput(serial, received.isEmpty() ? SWEEP_CHUNK_WAIT_MS : SWEEP_LINE_GAP_MS);
}

QString serial_runSweep_dbm(QSerialPort &serial, QString channel, double swpStartFrequency,
                            double swpStopFrequency, double swpStepFrequency, double swpPower_dbm,
                            double maximumPoints)
{
    const QString request =
        sweepRequest("SWPD", channel, swpStartFrequency, swpStopFrequency, swpStepFrequency, swpPower_dbm);
    // A value that is not a finite number has no request text: the sweep is refused unsent, like any
    // other command, and the caller shows the refusal as a failed sweep.
    if (request.isNull())
        return notSentRefusal("SWPD", channel);
    writeSweepRequest(serial, request, QStringLiteral("TX:\t") + request);

    const SweepBound bound(maximumPoints);
    QString rx;
    rx.reserve(sweepReplyRoom(swpStartFrequency, swpStopFrequency, swpStepFrequency, maximumPoints));
    bool keyword = false, closing = false, overrun = false, stopped = false;
    while (!(keyword && closing)) {
        const bool chunk = !(overrun = bound.exceeded(rx)) && waitForSweepChunk(serial, rx);
        if (!chunk) {
            stopped = !overrun && stopRequested();
            qDebug().noquote() << QStringLiteral("Sweep: No end of message received.");
            showNotice(NoticeKind::Warning, QStringLiteral("Communication Error"),
                       QStringLiteral("No answer received from Sweep."));
            break;
        }
        const int oldSize = rx.size();
        rx += readAvailableText(serial);
        keyword = keyword || addedTextContains(rx, oldSize, QLatin1String("$SWPD"));
        closing = closing || addedTextContains(rx, oldSize, QLatin1String(",OK\r\n"));
        if (addedTextContains(rx, oldSize, QLatin1String(",ERR")))
            break;
    }

    qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    // A stream past the bound is no sweep, whatever it holds: the caller gets nothing to accept. Nor
    // does a sweep a stop request cut short: the program is on its way out.
    return overrun || stopped ? QString() : rx;
}

QString serial_runSweep_watt(QSerialPort &serial, QString channel, double swpStartFrequency,
                             double swpStopFrequency, double swpStepFrequency, double swpPower_watt,
                             double maximumPoints)
{
    const QString request =
        sweepRequest("SWP", channel, swpStartFrequency, swpStopFrequency, swpStepFrequency, swpPower_watt);
    // A value that is not a finite number has no request text: the sweep is refused unsent, like any
    // other command, and the caller shows the refusal as a failed sweep.
    if (request.isNull())
        return notSentRefusal("SWP", channel);
    writeSweepRequest(serial, request, QStringLiteral("Sweep: ") + request);

    const SweepBound bound(maximumPoints);
    QString rx;
    rx.reserve(sweepReplyRoom(swpStartFrequency, swpStopFrequency, swpStepFrequency, maximumPoints));
    bool closing = false;
    // The transfer ends as soon as "$SWP,OK" has arrived: a board that keeps talking cannot hold it
    // open, and input behind the closing line stays for whoever reads the port next.
    while (!closing && !bound.exceeded(rx) && waitForSweepChunk(serial, rx)) {
        const int oldSize = rx.size();
        rx += readAvailableText(serial);
        closing = addedTextContains(rx, oldSize, QLatin1String("$SWP,OK"));
    }

    qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    return rx;
}
