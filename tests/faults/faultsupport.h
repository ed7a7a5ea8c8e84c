#ifndef FAULTSUPPORT_H
#define FAULTSUPPORT_H

// What the fault scenarios share: the operator-visible texts they wait for, the program's config.txt
// and the comparison of board requests and console text with what a row expects.

#include "simulator.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace faults {

inline const QString startupComplete = QStringLiteral("GUI Initialization complete.");
constexpr int startupTimeoutMs = 30000;
constexpr int keepsRunning = -1; // expected exit status of a row whose program carries on
// Expected exit status of a row whose program is ended by a signal: this plus the signal's number.
constexpr int endedBySignal = 1000;

inline const QString packetLoss = QStringLiteral("Packet Loss Detected!");
inline const QString messageLost = QStringLiteral("Message Lost");
inline const QString communicationError = QStringLiteral("Communication Error");
inline const QString fillUp = QStringLiteral("Read buffer fill-up");

inline QString programConfig(const QString &boardPath, const QString &extra = QString())
{
    return "HALQ_port_1 = " + boardPath + "\nfullscreen_enabled = 0\n" + extra;
}

inline QStringList requestLines(const SimulatorProcess &board, int from = 0)
{
    QStringList lines;
    for (const QByteArray &bytes : board.requestLines().mid(from))
        lines << QString::fromUtf8(bytes).remove('\n');
    return lines;
}

// An entry is a whole request line, or a keyword with its "$" that matches every request of it.
inline bool requestMatches(const QString &line, const QString &entry)
{
    return line == entry || line.startsWith(entry + ",");
}

// An entry of a row's requests that begins with this names a text no request may hold.
inline const QString neverRequested = QStringLiteral("!");

// Empty when `expected` appears in `actual` in this order and no request holds a text that an entry
// beginning with neverRequested names; otherwise the first entry not met.
inline QString missingInOrder(const QStringList &actual, const QStringList &expected)
{
    int from = 0;
    for (const QString &entry : expected) {
        if (entry.startsWith(neverRequested)) {
            for (const QString &line : actual)
                if (line.contains(entry.mid(neverRequested.size())))
                    return entry + " (" + line + ")";
            continue;
        }
        while (from < actual.size() && !requestMatches(actual[from], entry))
            ++from;
        if (from == actual.size())
            return entry;
        ++from;
    }
    return QString();
}

// Empty when `text` holds every expected line and none that an entry beginning with neverRequested
// names; otherwise the first entry not met.
inline QString missingText(const QString &text, const QStringList &expected)
{
    for (const QString &line : expected) {
        const bool never = line.startsWith(neverRequested);
        if (never == text.contains(never ? line.mid(neverRequested.size()) : line))
            return line;
    }
    return QString();
}

// A box title in a row's "boxes" written "hold MS TITLE": the box is left open for MS ms before it is
// acknowledged; by the time it shows, the row's requests must have reached the board, and none may
// follow while it waits.
inline const QString holdBox = QStringLiteral("hold ");

// A box title in a row's boxes that begins with this is acknowledged whenever it shows, but need not.
inline const QString optionalBox = QStringLiteral("?");

// The stop rule as the board sees it: from a stop signal on, the board gets nothing but the RF-off
// "$ECS,1,0" (with the empty line of its line-end form) and the RF read-back "$ECG,1", and the first
// whole RF-off within this long of the signal.
constexpr int stopRfOffBoundMs = 100;
inline bool requestAllowedAfterStop(const QString &line)
{
    return line.isEmpty() || line == QLatin1String("$ECS,1,0") || line == QLatin1String("$ECG,1");
}

// Sends a stop signal through `signal` and watches the board's requests from then on: where they
// start, and how long after the signal the first whole "$ECS,1,0" arrived (-1: none within a second).
// Measured on this side, so the time includes this side's polling and is never less than the
// program's own.
struct StopOnBoard
{
    int firstRequest = -1;
    qint64 rfOffAfterMs = -1;
};
StopOnBoard stopAndWatchBoard(const SimulatorProcess &board, const std::function<void()> &signal);
// Empty when the stop rule held for these requests (see above); otherwise what broke it.
QString stopRuleBroken(const QStringList &requestsAfterStop, qint64 rfOffAfterMs);

// The columns of a board fault table, and the runner a test function calls for the current row.
// Besides sgsim commands, "beforeStart" may hold "config LINE" (a line added to the program's
// config.txt), "closed N..." (the program starts without these standard descriptors, and each must
// be open on /dev/null once the start-up is complete; with 2 closed it has no console, so the start-up
// counts as complete once its window shows and the row names no console lines) and "signal NAME at
// REQUEST" or "stop NAME at REQUEST" (sent to the program during its
// start-up, once the board has received that request; the fault is then the signal, and duringRun
// stays empty), and "duringRun" may hold "signal NAME" (TERM, INT, HUP, QUIT, USR1, SEGV sent to the
// program), "stop NAME" (the same signal, and the board must see the stop rule above from then on),
// "wait MS", "await TEXT" (until the program's console shows TEXT), "absent TEXT" (the console has not
// shown TEXT since the fault began, at this moment), "shown TITLE" (until a box of
// that title shows), "close console" (the program's console pipe loses its reader), "kill display"
// (the program's X server ends), "freeze display" (the X server is stopped, as a hung display server,
// until the row ends; the step returns once the window's thread is blocked in the X connection, which
// the end of the readings shows, and the row's time bound counts from there) and "ack TITLE" (the box of that
// title is acknowledged now, so what follows comes after the operator's OK). A duringRun that begins with
// "during start-up" runs while the start-up is still going on instead of after it.
void addBoardScenarioColumns();
void runBoardScenario();

} // namespace faults

#endif // FAULTSUPPORT_H
