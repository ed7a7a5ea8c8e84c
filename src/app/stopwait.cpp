// Whether a stop was requested or the program is ending, the confirmed exit, and the sliced sleep and wait.

#include "stopwait.h"

#include "quitsignals.h"
#include "terminate.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

bool stopRequested()
{
    return teardownRunning() ? teardownWaitsOver() : terminationSignalReceived();
}

bool programEnding()
{
    return teardownRunning() || terminationSignalReceived();
}

namespace {
bool exit_confirmed = false;
}

void setExitConfirmed(bool confirmed)
{
    exit_confirmed = confirmed;
}

bool boardWritesStopped()
{
    return exit_confirmed || programEnding();
}

bool sleepUnlessStopRequested(int ms)
{
    const QDeadlineTimer deadline(std::max(ms, 0));
    while (!stopRequested()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, STOP_CHECK_SLICE_MS)));
    }
    return false;
}

bool waitUnlessStopRequested(int ms, const std::function<bool(int sliceMs)> &waitSlice, StopCut cut)
{
    const auto cutShort = [cut] {
        return cut == StopCut::anyStop ? stopRequested() : !teardownRunning() && stopRequested();
    };
    const QDeadlineTimer deadline(std::max(ms, 0));
    while (!cutShort()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        const int slice = int(std::min<qint64>(left, STOP_CHECK_SLICE_MS));
        QElapsedTimer sliceTime;
        sliceTime.start();
        if (waitSlice(slice))
            return true;
        // Counted in nanoseconds: in milliseconds half of a 1 ms slice is 0, and a device that cannot
        // wait (a full read buffer makes waitForReadyRead return at once) would be asked again and
        // again until the time is up.
        if (sliceTime.nsecsElapsed() < qint64(slice) * 1000000 / 2)
            return false;
    }
    return false;
}

void endProgramIfStopRequested()
{
    if (teardownRunning() || !terminationSignalReceived())
        return;
    qDebug().noquote() << QStringLiteral("Stop request noticed in a wait: the teardown follows now");
    terminateProgram(statusAfterStopTeardown(0));
}
