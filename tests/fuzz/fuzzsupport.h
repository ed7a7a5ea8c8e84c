#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class FakeBoard;
class MainWindow;

// Shared pieces of the fuzz targets: one QApplication for the whole run (offscreen), console output
// and message boxes dealt with at once so an input costs microseconds, not an operator's reaction.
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

// The real MainWindow, built once in this process against a fake board on a pseudo-terminal
// (windowed, no continuous readings, no reset at start-up). Null when the board could not be made.
MainWindow *window();
FakeBoard *board();

// Drops whatever the window's board port still holds, so the next input starts from a quiet line.
void quietBoardLine();

} // namespace fuzz

#endif // FUZZSUPPORT_H
