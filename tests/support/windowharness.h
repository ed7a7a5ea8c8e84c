#ifndef WINDOWHARNESS_H
#define WINDOWHARNESS_H

#include "modalboxes.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class MainWindow;
class QPushButton;

// What the in-process window tests share: the real MainWindow built in the test process from a
// config.txt written beside the test executable, every message box acknowledged, a temporary folder,
// and taps on the form's own buttons. BoardWindow (a fake board with exact replies) and SimWindow
// (the board simulator sgsim) add the board.
class WindowHarness
{
public:
    // The lines config.txt starts with, before a test's own lines (which come after and win).
    enum class Base {
        Quiet,     // the board's port, windowed, no continuous readings, no reset at start-up
        Operating, // the board's port, windowed, a usable watt range; readings and reset as by default
    };
    static QString baseConfig(Base base, const QString &linkPath);

    // Destroys the window (its destructor talks to the board). Safe to call twice.
    void destroyWindow();

    // A push button of the form by object name (the test fails loudly when it is missing).
    QPushButton *button(const QString &objectName) const;
    void tap(QPushButton *button);
    // Taps keypad keys by caption, separated by blanks: digits, ".", "BCK", "CLR", "<", ">", "+1",
    // "-1", "S" (sign key) and "OK".
    void keys(const QString &captions);

    QTemporaryDir dir;
    ModalBoxAcknowledger boxes;
    std::unique_ptr<MainWindow> window;

protected:
    WindowHarness();
    // The derived harness destroys the window before its board goes.
    virtual ~WindowHarness();
    // Writes config.txt (`base` lines for linkPath, then extraConfig) and constructs the window.
    void openWindow(Base base, const QString &linkPath, const QString &extraConfig);
};

// Runs the event loop until `condition` holds or `timeoutMs` pass.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

#endif // WINDOWHARNESS_H
