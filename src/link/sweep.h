#ifndef SWEEP_H
#define SWEEP_H

#include <QSerialPort>
#include <QString>

// The many-line sweep transfer: one request, then reply chunks until the closing line, within bounds.

// Longest wait for each further chunk of a sweep reply.
constexpr int SWEEP_CHUNK_WAIT_MS = 30000;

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
// configured point cap) in bytes or time ends the same way as a chunk wait that ran out, but returns
// an empty text, so the endless stream is never taken for a sweep.
QString serial_runSweep_dbm(QSerialPort &serial, QString channel, double swpStartFrequency,
                            double swpStopFrequency, double swpStepFrequency, double swpPower_dbm,
                            double maximumPoints);

// Sends "$SWP" (MHz, MHz, MHz, W) and collects the reply until it holds "$SWP,OK" or input stops
// for a whole chunk wait. No box, no test for ",ERR". Beyond the bound of maximumPoints it ends
// with what it read.
QString serial_runSweep_watt(QSerialPort &serial, QString channel, double swpStartFrequency,
                             double swpStopFrequency, double swpStepFrequency, double swpPower_watt,
                             double maximumPoints);

// Waits for the next sweep chunk: input already buffered counts at once, otherwise up to
// SWEEP_CHUNK_WAIT_MS for new input. False when none came.
bool waitForSweepChunk(QSerialPort &serial);

#endif // SWEEP_H
