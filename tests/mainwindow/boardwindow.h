#ifndef BOARDWINDOW_H
#define BOARDWINDOW_H

#include "fakeboard.h"
#include "modalboxes.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class MainWindow;

// The real MainWindow built in the test process against a FakeBoard: writes config.txt beside the test
// executable (naming the fake board's port, windowed, no continuous readings, no reset at start-up
// unless the extra lines say otherwise), acknowledges every message box, and constructs the window.
// The fake board exists from construction on, so replies can be chosen before the window starts.
//
//   BoardWindow bw;
//   QVERIFY(bw.start("power_watt_max = 50\n"));
//   bw.window->ok_check_minmax(nullptr);
class BoardWindow
{
public:
    BoardWindow();
    ~BoardWindow();

    // Config lines that every test window starts from; `extraConfig` lines come after and win.
    static QString baseConfig(const QString &linkPath);
    // Writes config.txt beside the executable and constructs the window. False when the board is
    // missing.
    bool start(const QString &extraConfig = QString());
    // Writes another config file in the temporary folder and makes the window read it from now on;
    // without the board port lines, `extraConfig` is the whole file.
    void useConfig(const QString &extraConfig, bool withBoardPort = true);
    // Destroys the window (its destructor talks to the board).
    void destroyWindow();

    QTemporaryDir dir;
    std::unique_ptr<FakeBoard> board;
    ModalBoxAcknowledger boxes;
    std::unique_ptr<MainWindow> window;
};

// Collects the program's console lines (Qt debug stream) while alive.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
    int count(const QString &text) const;
};

#endif // BOARDWINDOW_H
