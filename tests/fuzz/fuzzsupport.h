#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

class FakeBoard;
class MainWindow;

// Shared pieces of the fuzz targets: one QApplication for the whole run (offscreen), console output
// and message boxes dealt with at once so an input costs microseconds, not an operator's reaction.
// The targets are linked with the program's pauses (QThread::msleep: the reconnect's one-second waits)
// replaced by none, so a lost reply costs milliseconds and can be fuzzed too.
namespace fuzz {

// The run's application; built on the first call. Also silences the console and starts the box closer.
void ensureApplication();

// The fuzz input as a Qt text (UTF-8; invalid bytes become replacement characters like on the wire).
QString inputText(const uint8_t *data, size_t size);

// Thrown by the terminate handler the targets install: a fatal path was taken on purpose, which is
// the program's specified answer to some inputs (e.g. a reply of two lines) and not a finding.
struct ProgramEnded
{
    int status;
};

// How the board's reply arrives, chosen by one byte of the fuzz input: bit 0 set leaves the reply as
// it is (without a line end it is lost: packet-loss box, reconnect, resend), clear completes it with
// "\r\n"; bits 1-3 give the number of pieces less one. Without bit 0 and bits 1-3 (byte 0) the reply
// arrives whole and completed.
struct Delivery
{
    int pieces = 1;
    bool completeLineEnd = true;
};
Delivery deliveryFrom(uint8_t byte);

// The reply's bytes in delivery.pieces pieces, cut evenly up to its first line end; what follows the
// line end travels in the last piece, as a board writes a line at once (text arriving after the read
// has ended would cost the next request's half-second drain). An empty reply is always completed: a
// board silent from the first byte is the fault scenarios' case.
QList<QByteArray> replyPieces(QString reply, const Delivery &delivery);

// The reply completed with "\r\n" when it has none: what the board sends again when asked again.
QString completedReply(QString reply);

// Pieces come this far apart: read separately, yet all within the read's passes.
constexpr int pieceGapMicroseconds = 300;

// The real MainWindow, built once in this process against a fake board on a pseudo-terminal
// (windowed, no continuous readings, no reset at start-up). Null when the board could not be made.
MainWindow *window();
FakeBoard *board();

// Drops whatever the window's board port still holds, so the next input starts from a quiet line.
void quietBoardLine();

} // namespace fuzz

#endif // FUZZSUPPORT_H
