// The sweep transfer: its bounds, the dBm and watt sweeps and the wait for a reply chunk.

#ifndef SWEEP_H
#define SWEEP_H

#include <QSerialPort>
#include <QString>

// The many-line sweep transfer: one request, then reply chunks until the closing line, within bounds.

// Longest wait for the first chunk of a sweep reply: the board may settle before its first point.
constexpr int SWEEP_CHUNK_WAIT_MS = 30000;
// Longest silence between later chunks. A real board measures a point in a few milliseconds and sends
// its line at once, so a few seconds of silence in the middle of a reply is a board that stopped, not
// one that is slow: the sweep then ends like one whose first chunk never came.
constexpr int SWEEP_LINE_GAP_MS = 5000;

// The overall bound of a sweep transfer, from the configured maximum point count. The step is
// rounded to 0.01 MHz after the point cap is applied, so a sweep may hold up to about half as many
// points again as the cap: twice the cap, plus the closing line, covers every real sweep. Each of
// those lines may take SWEEP_LINE_MAX_BYTES and SWEEP_LINE_ALLOWANCE_MS (a real line is about 36
// bytes and a few milliseconds), after the first chunk wait the board may take to start. A reply
// beyond either bound is a board streaming without end.
constexpr int SWEEP_LINE_MAX_BYTES = 128;
constexpr int SWEEP_LINE_ALLOWANCE_MS = 1000;
qint64 sweepReplyMaxLines(double maximumPoints);

// Sends "$SWPD" (MHz, MHz, MHz, dBm) without draining first and collects the many-line reply until it
// holds "$SWPD" and ",OK\r\n", holds ",ERR", or a chunk wait runs out (console line and warning box).
// Returns the text read, complete or not. A reply that outgrows the bound of maximumPoints (the
// configured point cap) in bytes or time, and a stop request during the transfer, end the same way as
// a chunk wait that ran out, but return an empty text: the endless stream is never taken for a sweep,
// and a sweep cut short by a stop is no result to show on the way out.
QString serial_runSweep_dbm(QSerialPort &serial, QString channel, double swpStartFrequency,
                            double swpStopFrequency, double swpStepFrequency, double swpPower_dbm,
                            double maximumPoints);

// Sends "$SWP" (MHz, MHz, MHz, W) and collects the reply until it holds "$SWP,OK" or input stops
// for a whole chunk wait. No box, no test for ",ERR". Beyond the bound of maximumPoints, or on a
// stop request, it ends with what it read.
QString serial_runSweep_watt(QSerialPort &serial, QString channel, double swpStartFrequency,
                             double swpStopFrequency, double swpStepFrequency, double swpPower_watt,
                             double maximumPoints);

// Waits for the next chunk of a sweep reply of which `received` has come so far: input already
// buffered counts at once, otherwise up to SWEEP_CHUNK_WAIT_MS for the first chunk and
// SWEEP_LINE_GAP_MS for every later one (waitForPortInput). False when none came; a stop request
// outside the teardown leads straight to the stop teardown, and in it the wait ends at once when its
// bound is over (stopRequested tells which).
bool waitForSweepChunk(QSerialPort &serial, const QString &received);

#endif // SWEEP_H
